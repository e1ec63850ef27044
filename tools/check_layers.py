#!/usr/bin/env python3
"""Fails when a source file includes one from a folder above its own.

The folders of src/ are layers, from the machine up to the program's entry;
a file may include files of its own folder and of the folders below it.
Folders on one level (the two command folders) do not include each other.
Tests are exempt: a test may drive what it tests through the whole program.
"""
import pathlib
import re
import sys

# Lowest first; folders on one line are on one level.
LAYERS = [["platform"], ["util"], ["board"], ["screens"], ["roster", "ratio"], ["app"]]
LEVEL = {folder: level for level, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"', re.M)


def violations(top):
    found = []
    for path in sorted((top / "src").rglob("*")):
        if path.suffix not in (".h", ".cc"):
            continue
        folder = path.relative_to(top / "src").parts[0]
        if folder not in LEVEL:
            found.append(f"{path.relative_to(top)} is in {folder}/, which is in no layer")
            continue
        for used in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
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
