"""The user tools on the built binary: "/1" builds the roster from the host
user file, "/6" moves users from one security level to another, "/7" zeroes
every user's activity counters; and the example board that ships with the
sources."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from e2e_support import BoardTest, make_board
from harness import PtySession, run_pipe

WHEN = "2026-12-22 09:30:00"
RUN_DATE = "TUESDAY 12-22-2026"
TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
EXAMPLE = os.path.join(TOP, "examples", "board")
# The example board's members.cfg: levels 10 to 50 are taken in; the groups
# give (days, drop-to level).
GROUPS = {20: (30, 10), 30: (90, 20), 50: (365, 0)}
LOWEST, HIGHEST = 10, 50

HOST = 256
LEVEL = 133


def upper(name):
    return "".join(chr(ord(c) - 32) if "a" <= c <= "z" else c for c in name)


def expected_roster(users, exclude_lines):
    """members.dat as "/1" must write it, worked out from the host records."""
    excluded = {upper(line[:30]) for line in exclude_lines}
    roster = b""
    for index, record in enumerate(make_board.records(users, HOST)):
        u = make_board.unpack_host(record)
        if not u["name"] or index > 32767 or upper(u["name"][:30]) in excluded:
            continue
        if not LOWEST <= u["level"] <= HIGHEST or u["level"] not in GROUPS:
            continue
        days, drop_to = GROUPS[u["level"]]
        roster += make_board.member_record(
            index, u["name"][:30], days, security=u["level"], drop_to=drop_to, member_since=RUN_DATE,
            phone=u["phone"], city=u["city"],
            counters=(u["files_down"], u["files_up"], u["kb_down"], u["kb_up"], u["messages"], u["calls"]))
    return roster


def with_levels(users, change):
    """The host file with every level L that `change` maps replaced."""
    out = bytearray(users)
    for at in range(0, len(out), HOST):
        level = int.from_bytes(out[at + LEVEL:at + LEVEL + 2], "little", signed=True)
        if level in change:
            out[at + LEVEL:at + LEVEL + 2] = change[level].to_bytes(2, "little", signed=True)
    return bytes(out)


def without_counters(users):
    out = bytearray(users)
    for at in range(0, len(out), HOST):
        out[at + 135:at + 137] = b"\0\0"
        out[at + 165:at + 185] = b"\0" * 20
    return bytes(out)


class UserTools(BoardTest):
    def copy_example(self):
        shutil.rmtree(self.dir)
        shutil.copytree(EXAMPLE, self.dir)
        return self.read("bbs/mwork/users.dat")

    def test_example_board_is_what_the_board_maker_makes(self):
        made = tempfile.mkdtemp(prefix="vossik-board-")
        try:
            subprocess.run([sys.executable, os.path.join(TOP, "tools", "make_board.py"), made, "--users", "40",
                            "--seed", "1", "--relative"], check=True)

            def tree(root):
                found = {}
                for base, _, names in os.walk(root):
                    for name in names:
                        with open(os.path.join(base, name), "rb") as f:
                            found[os.path.relpath(os.path.join(base, name), root)] = f.read()
                return found

            self.assertEqual(tree(made), tree(EXAMPLE))
        finally:
            shutil.rmtree(made)
        with open(os.path.join(EXAMPLE, "members.cfg"), "rb") as f:
            self.assertEqual(f.read().split(b"\r\n")[0], b"bbs")

    def test_create_roster_on_the_example_board(self):
        users = self.copy_example()
        exclude = self.read("exclude.txt").decode("cp437").split("\r\n")[:-1]
        code, out, err = run_pipe(["/1"], self.dir, when=WHEN)
        self.assertEqual((code, err), (0, b""))
        roster = self.read("members.dat")
        self.assertEqual(roster, expected_roster(users, exclude))
        self.assertGreater(len(roster), 10 * 139)
        self.assertEqual(self.read("bbs/mwork/users.dat"), users)
        self.assertFalse(self.exists("members.bak"))
        # The last screen, as the transcript keeps it: the message in the box.
        lines = out.decode("utf-8").split("\n")
        done = [line for line in lines if "New Member Roster Complete!!" in line]
        self.assertEqual(len(done), 1)
        self.assertEqual(done[0][29:57], "New Member Roster Complete!!")
        self.assertEqual(done[0][57:64], " " * 7)

    def test_create_roster_in_a_terminal_on_a_board_in_capitals(self):
        make_board.write_board(self.dir, users=60, seed=7, capitals=True)
        users = self.read("BBS/MWORK/USERS.DAT")
        session = PtySession(["/1"], self.dir, when=WHEN)
        self.assertEqual(session.finish(), 0)
        self.assertIn("New Member Roster Complete!!".encode(), session.raw)
        self.assertEqual(self.read("members.dat"), expected_roster(users, ["SYSOP", "Guest"]))
        self.assertNotIn(os.path.join("bbs", "mwork", "users.dat"), self.files())

    def test_change_security_dialogue_in_a_terminal(self):
        users = self.copy_example()
        s = PtySession(["/6"], self.dir, when=WHEN)
        s.wait_for(" Change Security Levels? Are You Sure?", row=8)
        self.assertEqual(s.row(5)[8:39], "Vossik - Change Security Levels")
        self.assertEqual(s.cell(9, 5), (ord("V"), 15, 1))
        self.assertEqual(s.cell(16, 8), (ord("C"), 14, 5))
        self.assertEqual(s.cell(15, 7)[2], 5)
        self.assertEqual(s.cell(67, 13)[2], 0)   # the shadow
        self.assertEqual(s.cell(16, 13)[2], 1)
        s.send("y")
        s.wait_for("  Change Which Security Level: ", row=8)
        self.assertEqual(s.row(5).strip(), "")
        s.send("10\r")
        s.wait_for("  To What Security Level: ", row=9)
        self.assertEqual(s.cell(46, 8), (ord("1"), 11, 5))
        # A bad second number: both are asked again.
        s.send("2O\r")
        s.quiet()
        self.assertEqual(s.row(8)[14:46].rstrip(), "  Change Which Security Level:")
        self.assertEqual(s.row(9).strip(), "")
        s.send(" 10\r20\r")
        s.wait_for("  Change All Security 10 Users To Security 20", row=8)
        self.assertEqual(s.cell(37, 8), (ord("1"), 15, 5))
        self.assertEqual(s.cell(58, 8), (ord("2"), 15, 5))
        s.send("x")  # no answer: ignored, not echoed
        s.quiet()
        self.assertEqual(s.row(9)[14:].rstrip(), "  <Y>es <N>o <Q>uit?")
        s.send("Y")
        s.wait_for("  Change More Securities?", row=8)
        self.assertEqual(s.cell(17, 8), (ord("C"), 15, 5))
        s.send("y")
        s.wait_for("  Change Which Security Level: ", row=8)
        s.send("20\r30\r")
        s.wait_for("Users To Security 30", row=8)
        s.send("y")
        s.wait_for("  Change More Securities?", row=8)
        s.send("N")
        self.assertEqual(s.finish(), 0)
        self.assertEqual(self.read("bbs/mwork/users.dat"), with_levels(users, {10: 30, 20: 30}))
        self.assertEqual(self.read("users.bak"), users)

    def test_change_security_answers_that_change_nothing(self):
        users = self.copy_example()
        for keys in (b"n", b"\x1b", b"y10\r20\rn" + b"q", b"y10\r20\rq"):
            code, out, err = run_pipe(["/6"], self.dir, stdin=keys, when=WHEN)
            self.assertEqual((code, err), (0, b""), keys)
            self.assertEqual(self.read("bbs/mwork/users.dat"), users, keys)

    def test_change_security_signed_levels_through_a_pipe(self):
        self.write("members.cfg", "bbs\r\n")
        self.write("bbs/mwork/users.dat", make_board.host_record("Ann", 5) + make_board.host_record("Bob", -1))
        code, _, _ = run_pipe(["/6"], self.dir, stdin=b"y5\r-1\ryy-1\r-32768\ryn", when=WHEN)
        self.assertEqual(code, 0)
        users = self.read("bbs/mwork/users.dat")
        self.assertEqual(users[LEVEL:LEVEL + 2], b"\x00\x80")
        self.assertEqual(users[HOST + LEVEL:HOST + LEVEL + 2], b"\x00\x80")
        # A number outside the 16-bit range is asked for again.
        code, _, _ = run_pipe(["/6"], self.dir, stdin=b"y-32769\r-32768\r32768\r-32768\r7\ryn", when=WHEN)
        self.assertEqual(code, 0)
        users = self.read("bbs/mwork/users.dat")
        self.assertEqual(users[LEVEL:LEVEL + 2], b"\x07\x00")

    def test_reset_counters_in_a_terminal_on_a_board_in_capitals(self):
        make_board.write_board(self.dir, users=30, seed=3, capitals=True)
        users = self.read("BBS/MWORK/USERS.DAT")
        s = PtySession(["/7"], self.dir, when=WHEN)
        s.wait_for("      Reset All Users Info to 0 ?", row=8)
        self.assertEqual(s.cell(21, 8), (ord("R"), 15, 1))
        self.assertEqual(s.row(9)[14:40], "      <Y>es <N>o <Q>uit ? ")
        self.assertEqual(s.cell(15, 13)[2], 1)
        self.assertEqual(s.cell(66, 13)[2], 0)
        s.send("r")  # neither Y, N nor Q: ignored
        s.quiet()
        self.assertEqual(s.row(9)[14:].rstrip(), "      <Y>es <N>o <Q>uit ?")
        s.send("y")
        self.assertEqual(s.finish(), 0)
        self.assertEqual(self.read("BBS/MWORK/USERS.DAT"), without_counters(users))
        self.assertEqual(self.read("users.bak"), users)

    def test_reset_counters_no_and_quit_change_nothing(self):
        users = self.copy_example()
        for keys in (b"n", b"Q", b"xq"):
            code, out, err = run_pipe(["/7"], self.dir, stdin=keys, when=WHEN)
            self.assertEqual((code, err), (0, b""), keys)
            self.assertEqual(self.read("bbs/mwork/users.dat"), users)
        self.assertFalse(self.exists("users.bak"))


if __name__ == "__main__":
    unittest.main()
