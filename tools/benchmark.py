#!/usr/bin/env python3
"""Times Vossik's passes over boards of growing size made by the board
maker, to show that every pass stays linear in the size of the files.

    tools/benchmark.py [--binary build/vossik] [--sizes 1000,8000,32768]

For each size it makes a fresh board and times, as whole runs: "/1" (create
the roster), the daily event on the first day (nothing expires), "/2",
"/4", "/5" (with VERIFY: the first run creates Ratios.dat, the second
compares), "/7" answered Y, and a daily event on which every member
expires. It prints seconds per run and microseconds per host user; a pass
that is linear keeps the second figure flat as the board grows."""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_board  # noqa: E402


def run(binary, directory, parameter, keys=b""):
    args = [binary] + ([parameter] if parameter else [])
    started = time.perf_counter()
    done = subprocess.run(args, cwd=directory, input=keys, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - started
    if done.returncode != 0:
        raise SystemExit("%s %s failed with %d: %s" % (binary, parameter, done.returncode, done.stderr.decode()))
    return elapsed


def expire_everybody(directory):
    path = os.path.join(directory, "members.dat")
    data = bytearray(open(path, "rb").read())
    for offset in range(0, len(data), make_board.MEMBER_RECORD_SIZE):
        struct.pack_into("<h", data, offset + 58, 0)
    open(path, "wb").write(data)


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", default=os.path.join(top, "build", "vossik"))
    parser.add_argument("--sizes", default="1000,8000,32768")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    # (column heading, parameter, keys typed)
    steps = [("/1", "/1", b""), ("daily", "", b""), ("/2", "/2", b""), ("/4", "/4", b""),
             ("/5 create", "/5", b""), ("/5", "/5", b""), ("/7", "/7", b"Y"), ("daily, all expire", "", b"")]
    print("%-8s" % "users" + "".join("%19s" % name for name, _, _ in steps))
    for size in [int(s) for s in args.sizes.split(",")]:
        scratch = tempfile.mkdtemp(prefix="vossik-bench-")
        try:
            make_board.write_board(scratch, users=size, seed=7)
            figures = []
            for name, parameter, keys in steps:
                if name == "daily, all expire":
                    expire_everybody(scratch)
                seconds = run(binary, scratch, parameter, keys)
                figures.append("%7.2fs %6.1fus" % (seconds, seconds * 1e6 / size))
            print("%-8d" % size + "".join("%19s" % f for f in figures))
        finally:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
