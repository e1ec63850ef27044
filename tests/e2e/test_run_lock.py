"""One run at a time: a second run waits for the first, then gives up."""

import unittest

from e2e_support import BoardTest, make_board
from harness import PtySession, run_pipe

WHEN = "2026-12-22 09:30:00"


class RunLock(BoardTest):
    def test_second_run_waits_then_ends_with_error_5_changing_nothing(self):
        make_board.write_board(self.dir, users=30, seed=3, relative=True)
        code, _, err = run_pipe(["/1"], self.dir, when=WHEN)
        self.assertEqual(code, 0, err)
        roster = self.read("members.dat")
        users = self.read("bbs/mwork/users.dat")
        log = self.read("vossik.log")

        editor = PtySession(["/3"], self.dir, when=WHEN)
        editor.wait_for("Member Information")
        code, out, err = run_pipe([], self.dir, when=WHEN, timeout=120)
        self.assertEqual(code, 5)
        self.assertEqual(err, b"Runtime error 5 at lock members.cfg.\n")
        self.assertIn(b"Waiting for another run of Vossik to finish", out)
        self.assertEqual(self.read("members.dat"), roster)
        self.assertEqual(self.read("bbs/mwork/users.dat"), users)
        # The run that gave up is logged, and nothing else.
        self.assertEqual(self.read("vossik.log"), log + b"2026-12-22 09:30 daily run-time error 5 at lock "
                         b"members.cfg\n")
        self.assertFalse(self.exists("members.bak"))

        editor.send("Q")
        self.assertEqual(editor.finish(), 0)
        code, _, err = run_pipe([], self.dir, when=WHEN)
        self.assertEqual(code, 0, err)


if __name__ == "__main__":
    unittest.main()
