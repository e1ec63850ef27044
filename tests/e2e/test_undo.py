"""Undo records on the built binary: every changing command, then
`vossik --undo`, leaves every file as it was, byte for byte; two runs, two
undos; counters keep what the board counted since; a level the sysop changed
is left and listed; a run or an undo killed at any write, then undone, leaves
the board as before the run; the dry run of an undo changes nothing; the
history; refusals and their exit codes."""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from e2e_support import BoardTest, make_board
from harness import BINARY, child_environment, run_pipe

WHEN = "2026-12-22 04:00:00"
LATER = "2026-12-22 09:15:00"
HOST = 256
MEMBER = 139
NOTHING_TO_UNDO = 1
UNDO_REFUSED = 4
# The calls that change a file, each a place a kill can stop a run at.
WRITING_CALLS = ("pwrite64", "write", "ftruncate", "fsync", "syncfs", "renameat2", "rename", "linkat",
                 "unlink", "unlinkat", "mkdir", "openat")


def board_files(directory):
    """Every file below `directory` by its path, with its bytes; the log and
    the undo folder left out."""
    found = {}
    for root, dirs, names in os.walk(directory):
        rel = os.path.relpath(root, directory)
        if rel.split(os.sep)[0] == "undo":
            continue
        for name in names:
            path = os.path.relpath(os.path.join(root, name), directory)
            if path == "vossik.log":
                continue
            with open(os.path.join(root, name), "rb") as f:
                found[path] = f.read()
    return found


def all_files(directory):
    """Every file below `directory`, the undo folder and the log included."""
    found = {}
    for root, _, names in os.walk(directory):
        for name in names:
            with open(os.path.join(root, name), "rb") as f:
                found[os.path.relpath(os.path.join(root, name), directory)] = f.read()
    return found


def differing(one, other):
    """The names of the files that differ between two board_files()."""
    return sorted(name for name in set(one) | set(other) if one.get(name) != other.get(name))


def counters(users, index):
    record = users[index * HOST:(index + 1) * HOST]
    return struct.unpack_from("<h", record, 135)[0], struct.unpack_from("<i", record, 181)[0]


class Undo(BoardTest):
    def setUp(self):
        super().setUp()
        make_board.write_board(self.dir, users=60, seed=11, relative=True)
        code, _, err = run_pipe(["/1"], self.dir, when=WHEN)
        self.assertEqual(code, 0, err)
        # A day with everything: first and second warnings, members at 0 days
        # (some dropped, the level-50 ones enrolled again), one member whose
        # user has left the board, and notice files the board has not shown.
        roster = bytearray(self.read("members.dat"))
        for index, at in enumerate(range(0, len(roster), MEMBER)):
            struct.pack_into("<h", roster, at + 58, [7, 2, 0, 30, 1][index % 5])
        self.write("members.dat", bytes(roster))
        users = bytearray(self.read("bbs/mwork/users.dat"))
        gone = struct.unpack_from("<h", roster, 3 * MEMBER)[0]
        users[gone * HOST:gone * HOST + 31] = b"Left The Board".ljust(31, b"\0")
        self.write("bbs/mwork/users.dat", bytes(users))
        first = struct.unpack_from("<h", roster, 0)[0]
        self.write("bbs/display/%d.ANS" % (first + 1), b"an earlier notice\r\n\x1a")
        self.write("bbs/display/%d.BBS" % (first + 1), b"an earlier plain notice\r\n")
        shutil.rmtree(self.path("undo"), ignore_errors=True)

    def run_vossik(self, args, keys=b"", when=WHEN):
        code, out, err = run_pipe(args, self.dir, stdin=keys, when=when)
        return code, out, err

    def undo(self, code=0, args=("--undo",)):
        got, out, err = self.run_vossik(list(args), when=LATER)
        self.assertEqual(got, code, out + err)
        return out, err

    def test_each_command_then_undo_leaves_every_file_as_it_was(self):
        ratios = self.read("ratios.cfg")
        cases = [
            ("daily event", [], b"", ratios),
            ("/1", ["/1"], b"", ratios),
            ("/2 with a new member", ["/2"], b"", ratios),
            ("/4", ["/4"], b"", ratios),
            ("/5 with VERIFY", ["/5"], b"", ratios),
            ("/5 without", ["/5"], b"", ratios.replace(b"VERIFY", b"ALL")),
            ("/6", ["/6"], b"y10\r11\ryy20\r21\ryn", ratios),
            ("/7", ["/7"], b"y", ratios),
            ("/3", ["/3"], b"e5\r+e-2\r-dyq", ratios),
        ]
        pristine = tempfile.mkdtemp(prefix="vossik-e2e-pristine-")
        shutil.rmtree(pristine)
        shutil.copytree(self.dir, pristine)
        self.addCleanup(shutil.rmtree, pristine, True)
        for label, args, keys, ratios_cfg in cases:
            with self.subTest(label):
                shutil.rmtree(self.dir)
                shutil.copytree(pristine, self.dir)
                self.write("ratios.cfg", ratios_cfg)
                if label.startswith("/2"):
                    users = bytearray(self.read("bbs/mwork/users.dat"))
                    users[HOST * 59 + 133:HOST * 59 + 135] = struct.pack("<h", 20)
                    self.write("bbs/mwork/users.dat", bytes(users))
                before = board_files(self.dir)
                code, out, err = self.run_vossik(args, keys)
                self.assertEqual(code, 0, out + err)
                self.assertTrue(differing(board_files(self.dir), before))
                out, _ = self.undo()
                self.assertIn(b"undo summary: undid ", out)
                self.assertEqual(differing(board_files(self.dir), before), [])
                self.undo(NOTHING_TO_UNDO)

    def test_two_runs_two_undos(self):
        before = board_files(self.dir)
        self.assertEqual(self.run_vossik([])[0], 0)
        after_day = board_files(self.dir)
        self.assertEqual(self.run_vossik(["/5"])[0], 0)
        self.undo()
        self.assertEqual(differing(board_files(self.dir), after_day), [])
        self.undo()
        self.assertEqual(differing(board_files(self.dir), before), [])

    def test_a_reset_then_callers_then_the_undo_keeps_what_they_did(self):
        before = self.read("bbs/mwork/users.dat")
        self.assertEqual(self.run_vossik(["/7"], b"y")[0], 0)
        users = bytearray(self.read("bbs/mwork/users.dat"))
        struct.pack_into("<h", users, 4 * HOST + 135, 3)      # three calls
        struct.pack_into("<i", users, 9 * HOST + 181, 2)      # two messages
        self.write("bbs/mwork/users.dat", bytes(users))
        out, _ = self.undo()
        after = self.read("bbs/mwork/users.dat")
        calls, messages = counters(before, 4)
        self.assertEqual(counters(after, 4)[0], calls + 3)
        calls, messages = counters(before, 9)
        self.assertEqual(counters(after, 9)[1], messages + 2)
        # Nothing else differs.
        expected = bytearray(before)
        expected[4 * HOST + 135:4 * HOST + 137] = after[4 * HOST + 135:4 * HOST + 137]
        expected[9 * HOST + 181:9 * HOST + 185] = after[9 * HOST + 181:9 * HOST + 185]
        self.assertEqual(after, bytes(expected))
        self.assertIn(b"(3 counted since kept)", self.read("vossik.log"))

    def test_a_level_the_sysop_changed_after_the_ratio_check_is_left_and_listed(self):
        before = self.read("bbs/mwork/users.dat")
        self.write("ratios.cfg", self.read("ratios.cfg").replace(b"VERIFY", b"ALL"))
        self.assertEqual(self.run_vossik(["/5"])[0], 0)
        changed = self.read("bbs/mwork/users.dat")
        index = next(i for i in range(60) if changed[i * HOST + 133:i * HOST + 135] !=
                     before[i * HOST + 133:i * HOST + 135])
        users = bytearray(changed)
        struct.pack_into("<h", users, index * HOST + 133, 77)
        self.write("bbs/mwork/users.dat", bytes(users))
        out, _ = self.undo()
        after = self.read("bbs/mwork/users.dat")
        expected = bytearray(before)
        struct.pack_into("<h", expected, index * HOST + 133, 77)
        self.assertEqual(after, bytes(expected))
        self.assertIn(b"left the level of user %d " % (index + 1), self.read("vossik.log"))
        self.assertIn(b"1 field left as the board changed them", out)

    def killed(self, args, keys, call, number):
        """Runs vossik under strace, killed at the `number`-th `call`; says
        whether the kill came (the run had that many)."""
        argv = ["strace", "-f", "-qq", "-o", "/dev/null", "-e",
                "inject=%s:signal=KILL:when=%d" % (call, number), os.path.abspath(BINARY)] + args
        proc = subprocess.run(argv, cwd=self.dir, input=keys, capture_output=True,
                              env=child_environment(None, WHEN), timeout=60)
        return proc.returncode in (-9, 137)

    def test_a_run_or_its_undo_killed_at_any_write_is_undone(self):
        if shutil.which("strace") is None:
            self.skipTest("strace is not installed")
        pristine = tempfile.mkdtemp(prefix="vossik-e2e-pristine-")
        shutil.rmtree(pristine)
        shutil.copytree(self.dir, pristine)
        self.addCleanup(shutil.rmtree, pristine, True)
        before = board_files(pristine)
        for label, args, keys in (("daily event", [], b""), ("/5", ["/5"], b"")):
            for stage in ("run", "undo"):
                for call in WRITING_CALLS:
                    for number in range(1, 1000):
                        where = "%s, %s killed at %s #%d" % (label, stage, call, number)
                        shutil.rmtree(self.dir)
                        shutil.copytree(pristine, self.dir)
                        if stage == "run":
                            came = self.killed(args, keys, call, number)
                        else:
                            self.assertEqual(self.run_vossik(args, keys)[0], 0)
                            came = self.killed(["--undo"], b"", call, number)
                        code, out, err = self.run_vossik(["--undo"], when=LATER)
                        self.assertIn(code, (0, NOTHING_TO_UNDO), where + ": " + (out + err).decode())
                        self.assertEqual(differing(board_files(self.dir), before), [], where)
                        if not came:
                            break

    def test_the_dry_run_of_an_undo_says_what_it_would_do_and_changes_nothing(self):
        self.write("ratios.cfg", self.read("ratios.cfg").replace(b"VERIFY", b"ALL"))
        self.assertEqual(self.run_vossik(["/5"])[0], 0)
        before = all_files(self.dir)
        code, out, err = self.run_vossik(["--dry-run", "--undo"], when=LATER)
        self.assertEqual(code, 0, err)
        self.assertEqual(differing(all_files(self.dir), before), [])
        report = out.split(b"Dry run: nothing was changed.\n")[1]
        self.assertIn(b" undo put back user ", report)
        self.assertIn(b" undo summary: undid /5 of 2026-12-22 04:00: ", report)
        # The real undo logs the same lines.
        log_before = self.read("vossik.log")
        self.undo()
        self.assertEqual(self.read("vossik.log")[len(log_before):], report)

    def test_the_history_after_five_runs(self):
        for args, keys in (([], b""), (["/5"], b""), (["/7"], b"y"), (["/6"], b"y10\r11\ryn"), (["/4"], b"")):
            self.assertEqual(self.run_vossik(args, keys)[0], 0)
        self.undo()
        code, out, err = self.run_vossik(["--history"])
        self.assertEqual((code, err), (0, b""))
        heads = [line.split() for line in out.decode().splitlines() if line[:6].strip().isdigit()]
        self.assertEqual([head[:4] for head in heads],
                         [["5", "2026-12-22", "04:00", "/4"], ["4", "2026-12-22", "04:00", "/6"],
                          ["3", "2026-12-22", "04:00", "/7"], ["2", "2026-12-22", "04:00", "/5"],
                          ["1", "2026-12-22", "04:00", "daily"]])
        self.assertEqual(heads[0][4:], ["undone", "2026-12-22", "09:15"])
        self.assertEqual(heads[1][4:], ["next", "to", "undo"])
        self.assertIn("/7 summary: counters of ", out.decode())

    def test_refusals_and_nothing_to_undo(self):
        out, err = self.undo(NOTHING_TO_UNDO)
        self.assertIn(b"nothing to undo", out + err)
        self.assertEqual(self.run_vossik(["/7"], b"y")[0], 0)
        # users.dat put in place whole since: another file.
        shutil.copy(self.path("bbs/mwork/users.dat"), self.path("bbs/mwork/users.new"))
        os.replace(self.path("bbs/mwork/users.new"), self.path("bbs/mwork/users.dat"))
        before = all_files(self.dir)
        out, err = self.undo(UNDO_REFUSED)
        self.assertIn(b"undo refused: bbs/mwork/users.dat is not the file the run changed", err)
        del before["vossik.log"]
        now = all_files(self.dir)
        del now["vossik.log"]
        self.assertEqual(differing(now, before), [])
        self.assertIn(b" undo summary: refused, nothing changed: bbs/mwork/users.dat is not the file", self.read("vossik.log"))
