"""The screen on terminals that are not UTF-8 xterms, in a pseudo-terminal:
outside a UTF-8 locale the boxes come through the terminal's line-drawing
set and everything else as ASCII (read by pyte with UTF-8 off), and a dumb
terminal gets the plain transcript."""

import unittest

import pyte

from e2e_support import BoardTest
import make_board
import test_editor
from harness import PtySession

# What the editor's frame glyphs look like on such a terminal: double box
# lines drawn single, the shades as ASCII.
ASCII_FRAME = {0xC9: "\u250c", 0xBB: "\u2510", 0xC8: "\u2514", 0xBC: "\u2518", 0xCD: "\u2500", 0xBA: "\u2502",
               0xB0: ".", 0xB2: "#"}
NOT_UTF8 = {"LANG": "C", "LC_ALL": ""}


def screen_before_last_clear(raw, utf8):
    """The rows the terminal showed before the run's closing clear."""
    screen = pyte.Screen(80, 25)
    stream = pyte.ByteStream(screen)
    stream.use_utf8 = utf8
    stream.feed(raw[:raw.rfind(b"\x1b[2J")])
    return screen.display


def start(args, cwd, env, utf8=True):
    """The program in a pseudo-terminal read by pyte in UTF-8 or not."""
    session = PtySession(args, cwd, when=test_editor.WHEN, env=env)
    # Nothing has been read yet: pyte decodes all of the output this way.
    session.stream.use_utf8 = utf8
    return session


class LineDrawingOutsideUtf8(BoardTest):
    def test_editor_frame_in_lang_c_is_line_drawing_with_no_stray_bytes(self):
        self.write("members.cfg", test_editor.SITE_CONFIG)
        self.write("members.dat", b"".join(make_board.member_record(**m) for m in test_editor.MEMBERS))
        session = start(["/3"], self.dir, NOT_UTF8, utf8=False)
        session.wait_for("Current Member Number: 1", row=10)
        session.wait_for("Name: Ann Lee", row=11)
        session.quiet()
        frame, _ = test_editor.frame()
        for (column, row), (byte, foreground, background) in frame.items():
            if byte < 128 or row < 3:
                continue  # blanks, which the member's values overwrite, and the command lines
            char = session.screen.buffer[row - 1][column - 1]
            self.assertEqual(char.data, ASCII_FRAME[byte], (column, row))
            _, fg, bg = session.cell(column, row)
            self.assertEqual((fg, bg), (foreground, background), (column, row))
        session.send("Q")
        self.assertEqual(session.finish(), 0)
        self.assertEqual([b for b in set(session.raw) if b > 127], [])
        self.assertIn(b"\x1b(0", session.raw)
        # Every stretch of line drawing is closed: the shell gets letters back.
        self.assertGreater(session.raw.rfind(b"\x1b(B"), session.raw.rfind(b"\x1b(0"))


class TerminalKinds(BoardTest):
    def setUp(self):
        super().setUp()
        make_board.write_board(self.dir, users=10, seed=2, relative=True)

    def test_glyphs_follow_the_locale_and_dumb_terminals_get_the_transcript(self):
        cases = [
            ("LANG=C", NOT_UTF8, "ascii"),
            ("a Latin-1 locale (not installed)", {"LANG": "de_DE.ISO-8859-1", "LC_ALL": ""}, "ascii"),
            ("LC_CTYPE=C over a UTF-8 LANG", {"LANG": "C.UTF-8", "LC_CTYPE": "C", "LC_ALL": ""}, "ascii"),
            ("a UTF-8 locale (not installed)", {"LC_ALL": "xx_XX.UTF-8"}, "utf8"),
            ("C.UTF-8", {}, "utf8"),
            ("TERM=dumb", {"TERM": "dumb"}, "transcript"),
            ("TERM=unknown in LANG=C", dict(NOT_UTF8, TERM="unknown"), "transcript"),
        ]
        for label, env, kind in cases:
            with self.subTest(label):
                session = start(["/1"], self.dir, env, utf8=kind == "utf8")
                self.assertEqual(session.finish(), 0)
                raw = session.raw
                if kind == "transcript":
                    self.assertEqual((raw.count(b"\x1b"), raw.count(b"\x07")), (0, 0))
                    # The pty turns each LF into CR LF. Outside a UTF-8
                    # locale the transcript is ASCII, box lines included.
                    side = b"|" if env.get("LANG") == "C" else "\u2551".encode()
                    self.assertIn(b"\r\n" + b" " * 9 + side + b" " * 19 + b"New Member Roster Complete!!", raw)
                    if side == b"|":
                        self.assertEqual([b for b in set(raw) if b > 127], [])
                    continue
                rows = screen_before_last_clear(raw, utf8=kind == "utf8")
                self.assertIn("New Member Roster Complete!!", rows[10])
                if kind == "ascii":
                    self.assertEqual([b for b in set(raw) if b > 127], [])
                    self.assertEqual((rows[7][9:11], rows[10][9]), ("\u250c\u2500", "\u2502"))
                else:
                    raw.decode("utf-8")
                    self.assertNotIn(b"\x1b(0", raw)
                    self.assertEqual((rows[7][9:11], rows[10][9]), ("\u2554\u2550", "\u2551"))


if __name__ == "__main__":
    unittest.main()
