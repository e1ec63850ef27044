"""The transcript of a run without a terminal, question by question: with
the answers through a pipe, every question stands in the transcript before
its answer is read, also a question asked a second time on its row; and a
run whose input ends at a question shows that question last."""

import os
import shutil
import unittest

from e2e_support import BoardTest, make_board
from harness import run_pipe

WHEN = "2026-12-22 09:30:00"
TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

# Each dialogue: the parameter, then (question, answer) in the order asked.
# A question of None is one whose rows the program leaves as they were (the
# editor's command lines), so that nothing new need be written for it.
DIALOGUES = {
    "/6": [
        ("Change Security Levels? Are You Sure?", b"y"),
        ("Change Which Security Level:", b"1\r"),
        ("To What Security Level:", b"x\r"),  # no number: both asked again
        ("Change Which Security Level:", b"1\r"),
        ("To What Security Level:", b"20\r"),
        ("Change All Security 1 Users To Security 20", b"n"),
        ("Change More Securities?", b"y"),
        ("Change Which Security Level:", b"20\r"),
        ("To What Security Level:", b"20\r"),
        ("Change All Security 20 Users To Security 20", b"q"),
    ],
    "/7": [
        ("Reset All Users Info to 0 ?", b"n"),
    ],
    "/3": [
        ("Delete member  Quit   Edit this record", b"E"),
        ("Enter Days Left:", b"abc\r"),  # not a number: asked again
        ("Enter Days Left:", b"5\r"),
        ("Number of days Left: 5", b"F"),
        ("Which Member", b"nobody\r"),
        (None, b"D"),
        ("Delete this Record?", b"n"),
        (None, b"q"),
    ],
    "/?": [
        ("<Q>uit or Any other key to Continue", b" "),
        ("<Q>uit or Any other key to Continue", b"x"),
        ("<Q>uit or Any other key to Continue", b"q"),
    ],
}


class QuestionsBeforeAnswers(BoardTest):
    def setUp(self):
        super().setUp()
        make_board.write_board(self.dir, users=30, seed=3, relative=True)
        with open(os.path.join(TOP, "readme.1st"), "rb") as f:
            self.write("readme.1st", f.read())
        code, _, err = run_pipe(["/1"], self.dir, when=WHEN)
        self.assertEqual(code, 0, err)
        self.board = self.path("board")
        self.run_dir = self.path("run")
        names = os.listdir(self.dir)
        os.mkdir(self.board)
        for name in names:
            shutil.move(self.path(name), self.board)

    def transcript(self, parameter, keys):
        """Runs on a fresh copy of the board, so that every run meets the
        same files whatever the one before changed."""
        shutil.rmtree(self.run_dir, ignore_errors=True)
        shutil.copytree(self.board, self.run_dir)
        code, out, err = run_pipe([parameter], self.run_dir, keys, when=WHEN)
        return code, out.decode("utf-8"), err

    def test_each_question_stands_before_its_answer(self):
        for parameter, dialogue in DIALOGUES.items():
            with self.subTest(parameter):
                keys = b""
                before = ""
                for asked, (question, answer) in enumerate(dialogue):
                    # Input ends at this question: the run ends at the read,
                    # and what it wrote since the last answer holds it.
                    code, out, err = self.transcript(parameter, keys)
                    self.assertEqual((code, err), (255, b""), (asked, question))
                    self.assertTrue(out.startswith(before), (asked, question, out))
                    since = out[len(before):]
                    if question is not None:
                        self.assertIn(question, since, (asked, out))
                    before = out
                    keys += answer
                code, out, _ = self.transcript(parameter, keys)
                self.assertNotEqual(code, 255, out)
                self.assertTrue(out.startswith(before), out)

    def test_input_ending_at_a_question_shows_it_last(self):
        # The question, and how many of the last lines it may stand in: the
        # editor's prompt window ends with its question's answer row and a
        # blank row of the window.
        cases = [
            ("/6", b"", "<Y>es <N>o ?", 1),
            ("/6", b"y1\rx\r1\r", "To What Security Level:", 1),
            ("/6", b"y10\rx\r10\r20\r", "<Y>es <N>o <Q>uit?", 1),
            ("/7", b"", "<Y>es <N>o <Q>uit ?", 1),
            ("/3", b"Eabc\r", "Enter Days Left:", 3),
            ("/3", b"Fx\rD", "Delete this Record?", 3),
            ("/?", b" ", "<Q>uit or Any other key to Continue", 1),
        ]
        for parameter, keys, question, within in cases:
            with self.subTest(parameter=parameter, keys=keys):
                code, out, _ = self.transcript(parameter, keys)
                self.assertEqual(code, 255)
                last = out.rstrip("\n").split("\n")[-within:]
                self.assertTrue(any(question in line for line in last), out)


if __name__ == "__main__":
    unittest.main()
