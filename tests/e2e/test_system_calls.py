"""The system calls of the heaviest commands, counted by strace on a board of
2,000 users: "/5" with VERIFY, "/4" with members not found and a daily event
with warnings. Counts, never times: a write needs no look at its file first,
a notice file costs at most two calls of bookkeeping, the files are read in
whole blocks, and the log is written once per step, however many users a
command changes."""

import math
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

from e2e_support import BoardTest, make_board
from harness import BINARY, child_environment

HOST, MEMBER = 256, 139
USERS = 2000
BLOCK = 64 * 1024
FIRST_WARNING = 7  # members.cfg line 4 of the board maker's boards

# Calls that look at a file or set its state rather than read or write it.
BOOKKEEPING = {"stat", "lstat", "fstat", "newfstatat", "statx", "access", "faccessat", "faccessat2", "fcntl",
               "fchown", "fchownat", "fchmod", "fchmodat", "readlink", "readlinkat"}
READS = {"read", "pread64", "readv", "preadv", "preadv2"}
WRITES = {"write", "pwrite64", "writev", "pwritev", "pwritev2"}

# strace -y: "pread64(3</board/users.dat>, ..." or "newfstatat(4</board/bbs/display>, "7.ANS", ...".
CALL = re.compile(r'^(?:\d+\s+)?(\w+)\((.*)\)\s+=\s+(-?\d+)')
FIRST_FD = re.compile(r'^(-?\d+|AT_FDCWD)<([^>]*)>(?:, "([^"]*)")?')


class Call:
    def __init__(self, name, path, result):
        self.name, self.path, self.result = name, path, result


def parse(trace):
    """The calls of a trace that name a file by a descriptor, with the path
    they name (a descriptor's own, or a name in the directory it opens)."""
    calls = []
    for line in trace.splitlines():
        match = CALL.match(line)
        if not match:
            continue
        name, args, result = match.group(1), match.group(2), int(match.group(3))
        where = FIRST_FD.match(args)
        if not where:
            continue
        path = where.group(2)
        if where.group(3):
            path = os.path.join(path, where.group(3))
        calls.append(Call(name, os.path.normpath(path), result))
    return calls


class SystemCalls(BoardTest):
    def setUp(self):
        super().setUp()
        if shutil.which("strace") is None:
            self.skipTest("strace is not installed (tools/install-deps.sh installs it)")

    def board(self, users):
        """A board of `users` users with its roster, in a directory of its own."""
        top = tempfile.mkdtemp(prefix="board%d-" % users, dir=self.dir)
        make_board.write_board(top, users=users, seed=11, relative=True)
        self.run_traced(top, ["/1"])
        return top

    def run_traced(self, top, args):
        """Runs the program on the board in `top` under strace; returns the
        calls on the board's files, with the paths relative to the board."""
        trace = top + ".trace"
        proc = subprocess.run(["strace", "-f", "-qq", "-y", "-s", "0", "-o", trace, os.path.abspath(BINARY)] + args,
                              cwd=top, stdin=subprocess.DEVNULL, capture_output=True, env=child_environment(),
                              timeout=300)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        with open(trace) as f:
            text = f.read()
        os.remove(trace)
        top = os.path.realpath(top)
        calls = []
        for call in parse(text):
            if call.path == top or call.path.startswith(top + os.sep):
                call.path = os.path.relpath(call.path, top)
                calls.append(call)
        self.assertTrue(calls, "strace saw no call on the board's files: " + proc.stderr.decode())
        return calls

    def count(self, calls, names, path=lambda p: True):
        return sum(1 for c in calls if c.name in names and path(c.path))

    def assert_reads_in_blocks(self, calls):
        """Each file is read in blocks: no more than 1.2 times the reads
        that reading every byte read, in 64 KiB blocks, from each opening of
        the file would take."""
        reads, least = 0, 0
        opened = {}  # path -> [reads, bytes] of the opening in hand
        done = []
        for call in calls:
            if call.name in ("openat", "open") and call.result >= 0 and call.path in opened:
                done.append(opened.pop(call.path))
            if call.name in READS:
                figures = opened.setdefault(call.path, [0, 0])
                figures[0] += 1
                figures[1] += max(call.result, 0)
        done.extend(opened.values())
        for count, size in done:
            reads += count
            least += max(1, math.ceil(size / BLOCK))
        self.assertLessEqual(reads, 1.2 * least, "%d reads where %d blocks hold the bytes" % (reads, least))

    @staticmethod
    def record_file(path):
        return path in ("bbs/mwork/users.dat", "members.dat", "members.bak", "Ratios.dat", "users.bak",
                        "m.dat") or path.endswith(".tmp")

    def assert_no_look_per_record(self, scenario):
        """The record files are looked at for each file operation (a name
        on the way, whether it is a file), never for a record read or
        written, and the display directory once for all its notice files: a
        board of twice the users costs not one look more."""
        looks = []
        for users in (USERS, 2 * USERS):
            calls = scenario(users)
            looks.append((self.count(calls, BOOKKEEPING, self.record_file),
                          self.count(calls, BOOKKEEPING, lambda p: p == "bbs/display")))
        self.assertEqual(looks[0], looks[1])
        self.assertLess(looks[0][0], USERS / 20)

    def assert_notices_cost_two_looks_each(self, calls):
        notices = self.count(calls, {"openat"}, lambda p: p.startswith("bbs/display/"))
        self.assertGreater(notices, USERS // 5)
        looks = self.count(calls, BOOKKEEPING, lambda p: p.startswith("bbs/display/"))
        self.assertLessEqual(looks, 2 * notices)

    def assert_log_written_per_step(self, calls):
        self.assertLessEqual(self.count(calls, WRITES, lambda p: p == "vossik.log"), 10)

    def check(self, scenario, notices):
        """What every heavy command keeps to, on the board of USERS users and
        on one of twice as many."""
        calls = scenario(USERS)
        if notices:
            self.assert_notices_cost_two_looks_each(calls)
        self.assert_reads_in_blocks(calls)
        self.assert_log_written_per_step(calls)
        self.assert_no_look_per_record(scenario)

    def ratio_check_changing_many(self, users):
        """"/5" with VERIFY after every user posted far more messages than
        his calls warrant: each one the check examines is raised."""
        top = self.board(users)
        self.run_traced(top, ["/5"])  # Ratios.dat made

        def post(records):
            for index in range(len(records) // HOST):
                struct.pack_into("<i", records, index * HOST + 181, 50)
        patch(os.path.join(top, "bbs", "mwork", "users.dat"), post)
        calls = self.run_traced(top, ["/5"])
        self.assertGreater(self.count(calls, WRITES, lambda p: p == "bbs/mwork/users.dat"), users // 5)
        return calls

    def test_ratio_check_that_changes_many_users(self):
        self.check(self.ratio_check_changing_many, notices=True)

    def verify_with_members_not_found(self, users):
        """"/4" after every tenth member's user was renamed: he is not
        found, and goes."""
        top = self.board(users)
        roster = patch(os.path.join(top, "members.dat"), lambda records: None)
        members = len(roster) // MEMBER

        def rename(records):
            for position in range(0, members, 10):
                (user,) = struct.unpack_from("<h", roster, position * MEMBER)
                name = records[user * HOST:user * HOST + 31].split(b"\0", 1)[0]
                records[user * HOST:user * HOST + len(name)] = name.upper()
        patch(os.path.join(top, "bbs", "mwork", "users.dat"), rename)
        calls = self.run_traced(top, ["/4"])
        self.assertLess(os.path.getsize(os.path.join(top, "members.dat")) // MEMBER, members)
        # The new rosters are written in blocks, not a call per member.
        self.assertLess(self.count(calls, WRITES, lambda p: p.startswith("members.")), members // 20)
        return calls

    def test_verify_with_members_not_found(self):
        self.check(self.verify_with_members_not_found, notices=False)

    def daily_event_with_warnings(self, users):
        """A daily event that warns every other member; some of their notice
        files are there already, in capitals or small letters, one ending in
        a Ctrl-Z."""
        top = self.board(users)

        def warn(records):
            for position in range(0, len(records) // MEMBER, 2):
                struct.pack_into("<h", records, position * MEMBER + 58, FIRST_WARNING)
        roster = patch(os.path.join(top, "members.dat"), warn)
        members = len(roster) // MEMBER
        for position in range(0, members, 8):
            (user,) = struct.unpack_from("<h", roster, position * MEMBER)
            for name, text in (("%d.ANS", b"earlier\r\n"), ("%d.bbs", b"earlier\r\n\x1a")):
                with open(os.path.join(top, "bbs", "display", name % (user + 1)), "wb") as f:
                    f.write(text)
        calls = self.run_traced(top, [])
        # Two files for each member warned.
        self.assertGreaterEqual(self.count(calls, {"openat"}, lambda p: p.startswith("bbs/display/")), members)
        # The countdown writes each member's record; nothing looks first.
        self.assertGreaterEqual(self.count(calls, WRITES, lambda p: p == "members.dat"), members)
        return calls

    def test_daily_event_with_warnings(self):
        self.check(self.daily_event_with_warnings, notices=True)


def patch(path, change):
    """Lets `change` change the bytes of the file in place; returns them."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    change(data)
    with open(path, "wb") as f:
        f.write(data)
    return data


if __name__ == "__main__":
    unittest.main()
