"""Start-up, dispatch and the fixed screens, on the built binary."""

import signal
import termios
import unittest

from e2e_support import SITE_CONFIG, BoardTest
from harness import PtySession, run_pipe, run_pty

WHEN = "2026-12-22 09:30:00"
RESTORE = b"\x1b[0m\x1b[?25h\x1b[?7h"


class Spine(BoardTest):
    def assert_terminal_restored(self, session):
        self.assertEqual(session.termios_before, session.termios_after)
        self.assertIn(RESTORE, session.raw[-64:])
        self.assertNotIn(b"\x1b[?1049h", session.raw)

    def test_no_site_config_ends_with_error_2_everywhere(self):
        for parameter in ([], ["/?"], ["/1"], ["/7"], ["/x"]):
            code, out, err = run_pipe(parameter, self.dir, when=WHEN)
            self.assertEqual(code, 2, parameter)
            self.assertEqual(err, b"Runtime error 2 at open members.cfg.\n")
            self.assertNotIn(b"\x1b", out)

    def test_no_site_config_in_a_terminal_shows_the_line_at_the_cursor(self):
        session = run_pty([], self.dir, when=WHEN)
        self.assertEqual(session.status, 2)
        self.assertIn("Runtime error 2 at open members.cfg.", session.row(1))
        self.assert_terminal_restored(session)

    def test_the_error_lines_place_is_drawn_as_glyphs(self):
        # A BBS directory holding LF, BS and BEL: none of them acts.
        self.write("members.cfg", b"b\nb\bc\a\r\n" + SITE_CONFIG.encode().split(b"\r\n", 1)[1])
        line = "Runtime error 3 at open b\u25d9b\u25d8c\u2022/mwork/users.dat."
        code, out, err = run_pipe(["/7"], self.dir, stdin=b"y", when=WHEN)
        self.assertEqual((code, err), (3, (line + "\n").encode()))
        session = run_pty(["/7"], self.dir, when=WHEN, keys=["y"])
        self.assertEqual(session.status, 3)
        self.assertEqual(session.screen.bells, 0)
        # At the cursor after the question, as one line across the screen.
        self.assertEqual(session.row(9)[40:], line[:40])
        self.assertEqual(session.row(10).rstrip(), line[40:])
        self.assert_terminal_restored(session)

    def test_invalid_parameter_screen_in_start_colours(self):
        self.write("members.cfg", SITE_CONFIG)
        session = run_pty(["/8"], self.dir, when=WHEN)
        self.assertEqual(session.status, 0)
        self.assertEqual(session.screen.bells, 2)
        self.assertEqual(session.row(4).rstrip(), "Invalid Paramater")
        self.assertEqual(session.row(5)[:23], "Valid Paramaters are:  ")
        self.assertEqual(session.row(13).rstrip(), "/5----------Check Ratios Info")
        self.assertEqual(session.row(18).rstrip(), "Please Try Again!")
        self.assertEqual(session.cell(1, 4), (ord("I"), 7, 0))
        self.assertEqual(self.files(), ["members.cfg"])
        self.assert_terminal_restored(session)

    def test_missing_roster_message_through_a_pipe(self):
        self.write("members.cfg", SITE_CONFIG)
        code, out, err = run_pipe(["/2"], self.dir, when=WHEN)
        self.assertEqual(code, 0)
        self.assertEqual(err, b"")
        self.assertEqual(out.decode(), "Invalid Option, \"Members.Dat\" File Not found\n"
                         "You Must First Use the \" /1 \" Paramater\nThis will Create Your Database\n")

    def test_readme_control_bytes_are_drawn_as_glyphs(self):
        self.write("members.cfg", SITE_CONFIG)
        self.write("readme.1st", b"\x1b]0;owned\x07\x1b[2J\x9b31m end\r\nsecond line\r\n")
        session = run_pty(["/?"], self.dir, when=WHEN, keys=["q"])
        self.assertEqual(session.status, 0)
        self.assertNotIn(b"\x1b]", session.raw)
        self.assertNotIn(b"\x9b", session.raw)
        self.assert_terminal_restored(session)

    def test_readme_pager_shows_pages_until_q(self):
        self.write("members.cfg", SITE_CONFIG)
        self.write("readme.1st", "".join("line %d\r\n" % i for i in range(1, 46)))
        session = PtySession(["/h"], self.dir, when=WHEN)
        session.wait_for("<Q>uit or Any other key to Continue", row=24)
        self.assertEqual(session.row(1).rstrip(), "line 1")
        self.assertEqual(session.row(20).rstrip(), "line 20")
        self.assertEqual(session.cell(23, 24), (ord("<"), 15, 1))
        self.assertEqual(session.cell(1, 1), (ord("l"), 14, 1))
        session.send(" ")
        session.wait_for("line 21", row=1)
        session.send("Q")
        self.assertEqual(session.finish(), 0)
        self.assert_terminal_restored(session)

    def test_ctrl_c_ends_with_255_and_restores_the_terminal(self):
        self.write("members.cfg", SITE_CONFIG)
        self.write("readme.1st", "text\r\n")
        session = PtySession(["/?"], self.dir, when=WHEN)
        session.wait_for("<Q>uit")
        session.send(b"\x03")
        self.assertEqual(session.finish(), 255)
        self.assert_terminal_restored(session)

    def test_sigterm_is_re_raised_after_restoring(self):
        self.write("members.cfg", SITE_CONFIG)
        self.write("readme.1st", "text\r\n")
        session = PtySession(["/?"], self.dir, when=WHEN)
        session.wait_for("<Q>uit")
        session.kill(signal.SIGTERM)
        self.assertEqual(session.finish(), -signal.SIGTERM)
        self.assert_terminal_restored(session)

    def test_end_of_input_at_a_key_read_ends_with_255(self):
        self.write("members.cfg", SITE_CONFIG)
        self.write("readme.1st", "first\r\n")
        code, out, err = run_pipe(["/?"], self.dir, when=WHEN)
        self.assertEqual(code, 255)
        self.assertNotIn(b"\x1b", out)
        self.assertNotIn(b"\x07", out)


if __name__ == "__main__":
    unittest.main()
