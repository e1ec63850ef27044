#!/usr/bin/env python3
"""Fails when a source file includes one from a folder above its own.

The folders of src/ are layers, from the machine up to the program's entry;
a file may include files of its own folder and of the folders below it.
Folders on one level (the two command folders) do not include each other.
A folder inside a layer's folder can be a layer of its own, below it:
platform/text_mode, which makes no system call, never includes the rest of
platform/. Tests are exempt: a test may drive what it tests through the
whole program.
"""
import pathlib
import re
import sys

# Lowest first; folders on one line are on one level.
LAYERS = [["platform/text_mode"], ["platform"], ["util"], ["board"], ["screens"], ["roster", "ratio"], ["app"]]
LEVEL = {folder: level for level, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(parts):
    """The layer folder a path below src/ lies in: the deepest one that
    holds it, or its first folder when none does."""
    for depth in range(len(parts) - 1, 0, -1):
        folder = "/".join(parts[:depth])
        if folder in LEVEL:
            return folder
    return parts[0]


def violations(top):
    found = []
    for path in sorted((top / "src").rglob("*")):
        if path.suffix not in (".h", ".cc"):
            continue
        folder = layer_of(path.relative_to(top / "src").parts)
        if folder not in LEVEL:
            found.append(f"{path.relative_to(top)} is in {folder}/, which is in no layer")
            continue
        for included in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            if "/" not in included:
                continue
            used = layer_of(tuple(included.split("/")))
            if used not in LEVEL:
                found.append(f"{path.relative_to(top)} includes {used}/, which is in no layer")
            elif LEVEL[used] > LEVEL[folder] or (LEVEL[used] == LEVEL[folder] and used != folder):
                found.append(f"{path.relative_to(top)} includes {used}/, a folder above or beside its own")
    return found


def main():
    top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    found = violations(top)
    for line in found:
        print(line, file=sys.stderr)
    if found:
        print(f"layers: {len(found)} include(s) against the layers " + " < ".join("/".join(l) for l in LAYERS),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
