#!/usr/bin/env python3
"""Times Vossik's commands on boards made by the board maker, each beside the
floor the disk sets for the same work, measured in the same run.

    tools/benchmark.py [--binary build/vossik] [--sizes 900,8000,32768]
                       [--case NAME ...] [--repeat N] [--verbose]

For each size it makes a board, creates its roster with "/1", and then runs
every case on a fresh copy of that board, as a whole run of the program:

  /1                    create the roster
  daily                 the daily event on a day on which nothing happens
  /2                    look for new members; there are none
  /4                    verify the members; everyone is found
  /4, 10% not found     the same after every tenth member's user was renamed
  /4, 50% not found     ... every second member's user
  /5 create             the ratio check with VERIFY: Ratios.dat is made
  /5                    the ratio check with VERIFY, beside a Ratios.dat
  /5, all changed       a ratio check that changes every user's level
  /7                    reset every user's counters (answered Y)
  daily, all expire     the daily event on which every member expires
  daily, all warned     the daily event on which every member is warned

The floor of a case is the disk's own work for what the run changed, done
by this script on a copy of the board as it was before the run: reading
every file of the board once, writing each changed byte once (a write per
run of changed bytes; new files whole), creating the same notice files, and
one flush (fsync) per file written. Where the run created files, a second
floor makes them durable with one syncfs instead of one fsync each (where
it created none, the syncfs floor is the floor). The daily event and "/2"
also wait half a second after their search for new members, so that the
sysop can read the result; no disk work shortens that wait, so it is
printed beside the floors and taken off the run's time in both ratios.

Beside the floors, the CPU the run took (user and system time, as the
system accounted it) is set against the CPU dd takes for the same records,
one block per record: reading every record of each file the run reads
(to /dev/null), and copying every record the run changed or created (a
record differing from the one at its place before, every record of a new
file). A command that does little more per record than read or write it
comes near 1.

Printed per case: the run's wall time, the floor, the wait, the run less
the wait as a multiple of the floor, the syncfs floor and the run less the
wait as a multiple of it, the run's CPU seconds, dd's CPU seconds for the
same records and the one as a multiple of the other, and microseconds per
host user. A second table gives the microseconds per user at each size and
their growth from the smallest to the largest board; a command linear in
the size of the files keeps it near 1. Build with -DCMAKE_BUILD_TYPE=Release
for figures to quote."""

import argparse
import ctypes
import os
import resource
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_board  # noqa: E402

HOST = make_board.HOST_RECORD_SIZE
MEMBER = make_board.MEMBER_RECORD_SIZE
FIRST_WARNING = 7  # members.cfg line 4 of the board maker's boards
NEW_MEMBERS_WAIT = 0.5  # after the search for new members, so the result can be read
SNAPSHOT = 54  # a Ratios.dat record
USERS = os.path.join("bbs", "mwork", "users.dat")
# The record files of a board, by path below it, with their record sizes.
RECORD_FILES = {USERS: HOST, "users.bak": HOST, "members.dat": MEMBER, "members.bak": MEMBER,
                "Ratios.dat": SNAPSHOT}

# Every user examined and raised by one: one message and no calls pass the
# message test for raising, and fail none.
RATIOS_ALL_CHANGE = "Low: 0\nHigh:32767\nMode:M\nRCPM:1\nLCPM:1\nRFR: 1\nLFR: 1\nAdj: 1\nKind:FILES\n\n"


def users_path(board):
    return os.path.join(board, "bbs", "mwork", "users.dat")


def patch_records(path, size, change):
    data = bytearray(open(path, "rb").read())
    for index, offset in enumerate(range(0, len(data) - size + 1, size)):
        change(index, data, offset)
    open(path, "wb").write(data)


def set_days_left(days):
    def setup(board, binary):
        patch_records(os.path.join(board, "members.dat"), MEMBER,
                      lambda _, data, at: struct.pack_into("<h", data, at + 58, days))
    return setup


def lose_members(every):
    """Renames the host user of every `every`-th member (his name in
    capitals), so that "/4" does not find him."""
    def setup(board, binary):
        roster = open(os.path.join(board, "members.dat"), "rb").read()
        users = bytearray(open(users_path(board), "rb").read())
        for position in range(0, len(roster) // MEMBER, every):
            (user,) = struct.unpack_from("<h", roster, position * MEMBER)
            name = users[user * HOST:user * HOST + 31].split(b"\0", 1)[0]
            users[user * HOST:user * HOST + len(name)] = name.upper()
        open(users_path(board), "wb").write(users)
    return setup


def without_ratios_snapshot(board, binary):
    if os.path.exists(os.path.join(board, "Ratios.dat")):
        os.remove(os.path.join(board, "Ratios.dat"))


def with_ratios_snapshot(board, binary):
    run(binary, board, "/5")


def everyone_changes(board, binary):
    with open(os.path.join(board, "ratios.cfg"), "wb") as f:
        f.write(make_board.crlf(RATIOS_ALL_CHANGE))
    os.remove(os.path.join(board, "exclude.txt"))

    def change(_, data, at):
        struct.pack_into("<h", data, at + 135, 0)  # calls
        struct.pack_into("<i", data, at + 181, 1)  # messages
    patch_records(users_path(board), HOST, change)


def without_roster(board, binary):
    for name in ("members.dat", "members.bak"):
        if os.path.exists(os.path.join(board, name)):
            os.remove(os.path.join(board, name))


def nothing(board, binary):
    pass


# (name, setup on the copied board, parameter, keys typed, seconds the run
# waits on purpose, the record files it reads)
HOST_ONLY = (USERS,)
HOST_AND_ROSTER = (USERS, "members.dat")
CASES = [
    ("/1", without_roster, "/1", b"", 0, HOST_ONLY),
    ("daily", nothing, "", b"", NEW_MEMBERS_WAIT, HOST_AND_ROSTER),
    ("/2", nothing, "/2", b"", NEW_MEMBERS_WAIT, HOST_AND_ROSTER),
    ("/4", nothing, "/4", b"", 0, HOST_AND_ROSTER),
    ("/4, 10% not found", lose_members(10), "/4", b"", 0, HOST_AND_ROSTER),
    ("/4, 50% not found", lose_members(2), "/4", b"", 0, HOST_AND_ROSTER),
    ("/5 create", without_ratios_snapshot, "/5", b"", 0, HOST_AND_ROSTER),
    ("/5", with_ratios_snapshot, "/5", b"", 0, HOST_AND_ROSTER + ("Ratios.dat",)),
    ("/5, all changed", everyone_changes, "/5", b"", 0, HOST_AND_ROSTER),
    ("/7", nothing, "/7", b"Y", 0, HOST_ONLY),
    ("daily, all expire", set_days_left(0), "", b"", NEW_MEMBERS_WAIT, HOST_AND_ROSTER),
    ("daily, all warned", set_days_left(FIRST_WARNING), "", b"", NEW_MEMBERS_WAIT, HOST_AND_ROSTER),
]


def run(binary, directory, parameter, keys=b""):
    """Runs the program once; returns its wall time and its CPU time (user
    and system, as the system accounted them) in seconds."""
    args = [binary] + ([parameter] if parameter else [])
    started = time.perf_counter()
    code, cpu, errors = run_child(args, directory, keys)
    elapsed = time.perf_counter() - started
    if code != 0:
        raise SystemExit("%s %s failed with %d: %s" % (binary, parameter, code, errors.decode()))
    return elapsed, cpu


def run_child(args, directory=None, keys=b""):
    """Runs `args` with `keys` on standard input; returns the exit code, the
    CPU seconds the system accounted to it, and what it wrote on standard
    error."""
    child = subprocess.Popen(args, cwd=directory, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    child.stdin.write(keys)
    child.stdin.close()
    errors = child.stderr.read()
    child.stderr.close()
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    return child.returncode, usage.ru_utime + usage.ru_stime, errors


def snapshot(directory):
    """Every file below the directory: relative path -> bytes."""
    files = {}
    for top, _, names in os.walk(directory):
        for name in names:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, directory)] = f.read()
    return files


def changed_runs(old, new):
    """(offset, bytes) for each run of bytes of `new` that differ from
    `old`, found page by page, then in 64-byte steps, then byte by byte."""
    runs = []
    common = min(len(old), len(new))

    def add(start, end):
        if runs and runs[-1][0] + len(runs[-1][1]) == start:
            runs[-1] = (runs[-1][0], runs[-1][1] + new[start:end])
        else:
            runs.append((start, new[start:end]))

    for page in range(0, common, 4096):
        page_end = min(page + 4096, common)
        if old[page:page_end] == new[page:page_end]:
            continue
        for step in range(page, page_end, 64):
            step_end = min(step + 64, page_end)
            if old[step:step_end] == new[step:step_end]:
                continue
            differing = [i for i in range(step, step_end) if old[i] != new[i]]
            add(differing[0], differing[-1] + 1)
    if len(new) > common:
        add(common, len(new))
    return runs


class Floor:
    """The disk's work for the change from one snapshot to the other."""

    def __init__(self, before, after):
        self.before = before
        self.reads = sorted(before)
        self.writes = {}  # path -> runs, for files that were there
        self.truncations = {}  # path -> new size
        self.created = {}  # path -> bytes
        self.removed = [path for path in before if path not in after]
        for path, data in after.items():
            if path not in before:
                self.created[path] = data
                continue
            runs = changed_runs(before[path], data)
            if runs:
                self.writes[path] = runs
            if len(data) < len(before[path]):
                self.truncations[path] = len(data)

    def summary(self):
        written = sum(len(b) for runs in self.writes.values() for _, b in runs)
        written += sum(len(b) for b in self.created.values())
        return "read %d files (%d bytes); changed %d files, created %d and removed %d, writing %d bytes" % (
            len(self.reads), sum(len(self.before[p]) for p in self.reads),
            len(set(self.writes) | set(self.truncations)), len(self.created), len(self.removed), written)

    def measure(self, directory, syncfs):
        """Seconds for the work on `directory`, which holds the snapshot
        taken before the run; with `syncfs` the new files are flushed by one
        syncfs."""
        started = time.perf_counter()
        for path in self.reads:
            fd = os.open(os.path.join(directory, path), os.O_RDONLY)
            while os.read(fd, 1 << 20):
                pass
            os.close(fd)
        for path in sorted(set(self.writes) | set(self.truncations)):
            fd = os.open(os.path.join(directory, path), os.O_WRONLY)
            for offset, data in self.writes.get(path, []):
                os.pwrite(fd, data, offset)
            if path in self.truncations:
                os.ftruncate(fd, self.truncations[path])
            os.fsync(fd)
            os.close(fd)
        for path, data in sorted(self.created.items()):
            fd = os.open(os.path.join(directory, path), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
            os.write(fd, data)
            if not syncfs:
                os.fsync(fd)
            os.close(fd)
        if syncfs and self.created:
            fd = os.open(directory, os.O_RDONLY | os.O_DIRECTORY)
            if LIBC.syncfs(fd) != 0:
                raise OSError(ctypes.get_errno(), "syncfs")
            os.close(fd)
        for path in self.removed:
            os.remove(os.path.join(directory, path))
        return time.perf_counter() - started


LIBC = ctypes.CDLL(None, use_errno=True)


def restore(files, directory):
    """A directory holding exactly `files`, with the empty directories of
    the board maker's boards."""
    shutil.rmtree(directory, ignore_errors=True)
    for sub in ("bbs/mwork", "bbs/display"):
        os.makedirs(os.path.join(directory, sub), exist_ok=True)
    for path, data in files.items():
        os.makedirs(os.path.dirname(os.path.join(directory, path)) or directory, exist_ok=True)
        with open(os.path.join(directory, path), "wb") as f:
            f.write(data)


def changed_records(old, new, size):
    """The records of `new` that differ from those at the same places in
    `old` (all of them for a new file), joined."""
    old = old or b""
    return b"".join(new[at:at + size] for at in range(0, len(new), size) if new[at:at + size] != old[at:at + size])


def measure_dd(before, after, reads, directory):
    """CPU seconds dd takes for the records of the run: reading every record
    of each file in `reads`, and copying every record the run changed or
    created, with one block per record, as the run's own files hold them;
    `directory` holds the board as it was before the run."""
    jobs = []
    for path in reads:
        if path in before:
            jobs.append((os.path.join(directory, path), os.devnull, RECORD_FILES[path]))
    for path, size in sorted(RECORD_FILES.items()):
        if path in after and after[path] != before.get(path):
            source = os.path.join(directory, path + ".changed")
            with open(source, "wb") as f:
                f.write(changed_records(before.get(path), after[path], size))
            jobs.append((source, os.path.join(directory, path + ".dd"), size))
    os.sync()
    cpu = 0.0
    for source, target, size in jobs:
        code, used, errors = run_child(["dd", "if=" + source, "of=" + target, "bs=%d" % size, "status=none"])
        if code != 0:
            raise SystemExit("dd failed: " + errors.decode())
        cpu += used
    return cpu


def measure_case(binary, base, scratch, case, repeat):
    """The medians of the case's figures: wall and CPU seconds of the run,
    the floor, the syncfs floor (nothing when the run created no file), dd's
    CPU seconds; and what the floor does."""
    name, setup, parameter, keys, _, reads = case
    board = os.path.join(scratch, "board")
    floor_dir = os.path.join(scratch, "floor")
    runs, cpus, floors, syncfs_floors, dds = [], [], [], [], []
    floor = None
    for _ in range(repeat):
        shutil.rmtree(board, ignore_errors=True)
        shutil.copytree(base, board)
        setup(board, binary)
        before = snapshot(board)
        os.sync()  # what the copy left dirty is not the run's to flush
        seconds, cpu = run(binary, board, parameter, keys)
        runs.append(seconds)
        cpus.append(cpu)
        after = snapshot(board)
        floor = Floor(before, after)
        for syncfs, figures in ((False, floors), (True, syncfs_floors)):
            if syncfs and not floor.created:
                continue
            restore(before, floor_dir)
            os.sync()
            figures.append(floor.measure(floor_dir, syncfs))
        restore(before, floor_dir)
        dds.append(measure_dd(before, after, reads, floor_dir))
    median = statistics.median
    return dict(run=median(runs), cpu=median(cpus), floor=median(floors),
                syncfs_floor=median(syncfs_floors) if syncfs_floors else None, dd=median(dds),
                summary=floor.summary())


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", default=os.path.join(top, "build", "vossik"))
    parser.add_argument("--sizes", default="900,8000,32768", help="host users per board, comma-separated")
    parser.add_argument("--case", action="append", default=[], help="a case to run, by name (default: all)")
    parser.add_argument("--repeat", type=int, default=1, help="runs per case; the median is printed")
    parser.add_argument("--verbose", action="store_true", help="print what each floor does")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    chosen = [c for c in CASES if not args.case or c[0] in args.case]
    if len(chosen) != len(set(args.case)) and args.case:
        raise SystemExit("cases: " + ", ".join(c[0] for c in CASES))
    sizes = [int(s) for s in args.sizes.split(",")]
    per_user = {}  # case name -> {size: microseconds per user}
    for size in sizes:
        scratch = tempfile.mkdtemp(prefix="vossik-bench-")
        try:
            base = os.path.join(scratch, "base")
            make_board.write_board(base, users=size, seed=7, relative=True)
            run(binary, base, "/1")
            members = os.path.getsize(os.path.join(base, "members.dat")) // MEMBER
            print("%d users, %d members" % (size, members))
            print("%-20s %8s %8s %6s %8s %12s %9s %8s %8s %6s %8s" % (
                "case", "run s", "floor s", "wait s", "x floor", "syncfs fl. s", "x syncfs", "cpu s", "dd cpu",
                "x dd", "us/user"))
            figures = {}
            for case in chosen:
                f = measure_case(binary, base, scratch, case, args.repeat)
                seconds, wait = f["run"], case[4]
                figures[case[0]] = seconds
                per_user.setdefault(case[0], {})[size] = seconds * 1e6 / size

                # The wait the run makes on purpose is taken off: no disk
                # work shortens it.
                def ratio(bound, numerator):
                    return "%.1f" % (numerator / bound) if bound > 0 else "inf"
                syncfs_floor = f["syncfs_floor"] if f["syncfs_floor"] is not None else f["floor"]
                print("%-20s %8.3f %8.3f %6.1f %8s %12.3f %9s %8.3f %8.3f %6s %8.1f" % (
                    case[0], seconds, f["floor"], wait, ratio(f["floor"], seconds - wait), syncfs_floor,
                    ratio(syncfs_floor, seconds - wait), f["cpu"], f["dd"], ratio(f["dd"], f["cpu"]),
                    seconds * 1e6 / size))
                if args.verbose:
                    print("%20s floor: %s" % ("", f["summary"]))
                sys.stdout.flush()
            for missing in ("/4, 10% not found", "/4, 50% not found"):
                if missing in figures and "/4" in figures:
                    print('"%s" takes %.1fx "/4" with everyone found' % (missing, figures[missing] / figures["/4"]))
            print()
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    if len(sizes) > 1:
        print("microseconds per user; growth = largest board's figure / smallest board's")
        print("%-20s" % "case" + "".join("%10d" % s for s in sizes) + "%9s" % "growth")
        for case in chosen:
            row = per_user[case[0]]
            print("%-20s" % case[0] + "".join("%10.1f" % row[s] for s in sizes) +
                  "%9.2f" % (row[sizes[-1]] / row[sizes[0]]))


if __name__ == "__main__":
    main()
