"""The dry run and the options that need no board: a dry run of each command
leaves every file as it was, byte for byte and time for time, and reports the
very log lines a real run on a copy of the board then writes; --help and
--version work anywhere; an unknown option is refused; "/?" finds the
installed guide."""

import os
import shutil
import struct
import tempfile
import unittest

from e2e_support import BoardTest, make_board, snapshot
from harness import PtySession, run_pipe

WHEN = "2026-12-22 04:00:00"
HEADING = b"Dry run: nothing was changed.\n"


class DryRun(BoardTest):
    def setUp(self):
        super().setUp()
        make_board.write_board(self.dir, users=60, seed=7, relative=True)
        code, _, err = run_pipe(["/1"], self.dir, when=WHEN)
        self.assertEqual(code, 0, err)
        # A heavy day: members at the warning days and at 0, a member whose
        # user has left the board, and ratios checked for everyone.
        roster = bytearray(self.read("members.dat"))
        size = make_board.MEMBER_RECORD_SIZE
        for index, at in enumerate(range(0, len(roster), size)):
            struct.pack_into("<h", roster, at + 58, [7, 2, 0, 30][index % 4])
        self.write("members.dat", bytes(roster))
        users = bytearray(self.read("bbs/mwork/users.dat"))
        first_member = struct.unpack_from("<h", roster, 0)[0]
        users[first_member * 256:first_member * 256 + 31] = b"Left The Board".ljust(31, b"\0")
        self.write("bbs/mwork/users.dat", bytes(users))
        ratios = self.read("ratios.cfg").replace(b"VERIFY", b"ALL")
        self.write("ratios.cfg", ratios)
        os.remove(self.path("vossik.log"))

    def twin(self):
        copy = tempfile.mkdtemp(prefix="vossik-e2e-twin-")
        shutil.rmtree(copy)
        shutil.copytree(self.dir, copy, symlinks=True)
        self.addCleanup(shutil.rmtree, copy, True)
        return copy

    def test_each_command_changes_nothing_and_reports_what_a_real_run_logs(self):
        cases = [
            ("daily event", [], b""),
            ("/1", ["/1"], b""),
            ("/2", ["/2"], b""),
            ("/4", ["/4"], b""),
            ("/5", ["/5"], b""),
            ("/6", ["/6"], b"y10\r11\ryy20\r21\ryn"),
            ("/7", ["/7"], b"y"),
        ]
        for label, args, keys in cases:
            with self.subTest(label):
                twin = self.twin()
                before = snapshot(self.dir)
                code, out, err = run_pipe(["--dry-run"] + args, self.dir, stdin=keys, when=WHEN)
                self.assertEqual(snapshot(self.dir), before)
                self.assertIn(HEADING, out)
                transcript, report = out.split(HEADING)

                real_code, real_out, real_err = run_pipe(args, twin, stdin=keys, when=WHEN)
                self.assertEqual((code, err), (real_code, real_err))
                with open(os.path.join(twin, "vossik.log"), "rb") as f:
                    logged = f.read()
                self.assertEqual(report, logged)
                self.assertGreater(len(logged.splitlines()), 1, logged)
                # The same screens; the real run ends its transcript with the
                # summary, which the dry run's report holds instead.
                summary = logged.splitlines()[-1].split(b" ", 2)[2]
                self.assertEqual(transcript + summary + b"\n", real_out)

    def test_in_a_terminal_the_report_follows_the_restored_screen(self):
        before = snapshot(self.dir)
        session = PtySession(["-n", "/5"], self.dir, when=WHEN)
        self.assertEqual(session.finish(), 0)
        self.assertEqual(snapshot(self.dir), before)
        restored = session.raw.rindex(b"\x1b[?25h")
        self.assertGreater(session.raw.index(b"Dry run: nothing was changed.\r\n"), restored)
        self.assertIn(b"/5 summary: 25 users checked", session.raw[restored:])

    def test_a_failing_run_reports_its_error_and_changes_nothing(self):
        os.rename(self.path("bbs/display"), self.path("bbs/elsewhere"))
        before = snapshot(self.dir)
        code, out, err = run_pipe(["-n"], self.dir, when=WHEN)
        self.assertEqual(code, 3)
        self.assertTrue(err.startswith(b"Runtime error 3 at open bbs/display/"), err)
        self.assertEqual(snapshot(self.dir), before)
        self.assertIn(b" daily run-time error 3 at open bbs/display/", out.split(HEADING)[1])


class Options(BoardTest):
    def test_help_and_version_in_an_empty_directory(self):
        for args in (["--help"], ["-h"], ["/5", "--help"]):
            code, out, err = run_pipe(args, self.dir)
            self.assertEqual((code, err), (0, b""), args)
            self.assertTrue(out.startswith(b"Usage: vossik [--dry-run] [PARAMETER]\n"), out)
        for args in (["--version"], ["-V"]):
            self.assertEqual(run_pipe(args, self.dir), (0, b"vossik 1.0.0\n", b""))
        self.assertEqual(os.listdir(self.dir), [])

    def test_unknown_options_and_a_dry_run_of_the_editor_are_refused(self):
        self.assertEqual(run_pipe(["--verbose"], self.dir),
                         (2, b"", b"vossik: unknown option --verbose; see vossik --help\n"))
        code, out, err = run_pipe(["-n", "/3"], self.dir)
        self.assertEqual((code, out), (2, b""))
        self.assertEqual(err, b"vossik: no dry run of /3: the roster editor changes the roster as it goes\n")
        # Parameters are as before: "-x" is no option, and shows the usage screen.
        self.write("members.cfg", b"bbs\r\n\r\n\r\n7\r\n2\r\n")
        code, out, _ = run_pipe(["-x"], self.dir)
        self.assertEqual(code, 0)
        self.assertIn(b"/1", out)

    def test_the_guide_installed_beside_the_program(self):
        prefix = self.path("prefix")
        os.makedirs(os.path.join(prefix, "bin"))
        os.makedirs(os.path.join(prefix, "share", "doc", "vossik"))
        binary = os.path.join(prefix, "bin", "vossik")
        shutil.copy(os.environ["VOSSIK_BIN"], binary)
        here = os.path.dirname(os.path.abspath(__file__))
        shutil.copy(os.path.join(here, "..", "..", "readme.1st"),
                    os.path.join(prefix, "share", "doc", "vossik", "readme.1st"))
        board = self.path("board")
        os.makedirs(board)
        with open(os.path.join(board, "members.cfg"), "wb") as f:
            f.write(b"bbs\r\n\r\n\r\n7\r\n2\r\n")
        with open(os.path.join(here, "..", "..", "readme.1st"), "rb") as f:
            first_line = f.read().split(b"\r\n")[0].rstrip()
        code, out, _ = run_pipe(["/?"], board, stdin=b"q", binary=binary)
        self.assertEqual(code, 0)
        self.assertIn(first_line, out)
        self.assertNotIn(b"Not found", out)
        # Without it: the message that it is missing.
        os.remove(os.path.join(prefix, "share", "doc", "vossik", "readme.1st"))
        code, out, _ = run_pipe(["/?"], board, stdin=b"q", binary=binary)
        self.assertIn(b"Helpfile \"Readme.1st\" Not found!", out)

    def test_help_names_the_documentation_where_the_program_is_installed(self):
        # As after `cmake --install --prefix PREFIX`, or the package's /usr.
        prefix = self.path("prefix")
        os.makedirs(os.path.join(prefix, "bin"))
        os.makedirs(os.path.join(prefix, "share", "doc", "vossik"))
        binary = os.path.join(prefix, "bin", "vossik")
        shutil.copy(os.environ["VOSSIK_BIN"], binary)
        code, out, err = run_pipe(["--help"], self.dir, binary=binary)
        self.assertEqual((code, err), (0, b""))
        self.assertIn(("with the program's documentation in %s/share/doc/vossik.\n" % prefix).encode(), out)


if __name__ == "__main__":
    unittest.main()
