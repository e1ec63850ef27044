"""Keys and descriptors on the built binary: function, cursor and Alt keys
answer no question (at the pager each turns one page), a NUL key is one key, a closed standard input reads as
the end of input, a terminal that goes away is a hangup, and through a pipe a
question is written before its answer is read."""

import os
import pty
import select
import signal
import subprocess
import time
import unittest

from e2e_support import BoardTest, make_board
from harness import BINARY, PtySession, child_environment

WHEN = "2026-12-22 09:30:00"

# What xterm sends: Shift-F6 (scan code 89, a capital Y), PgDn (81, Q), the
# arrows (Up 72 H, Down 80 P, Right 77 M, Left 75 K), Alt with letters.
STRAY_KEYS = ["\x1b[17;2~", "\x1b[6~", "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1by", "\x1bY", "\x1bn", "\x1bq",
              "\x1bQ", "\x1bd"]

MEMBERS = [dict(user_number=1, name="Ann Lee", days_left=30), dict(user_number=2, name="Bob Ray", days_left=5)]


class Keys(BoardTest):
    def setUp(self):
        super().setUp()
        make_board.write_board(self.dir, users=12, seed=5, relative=True)
        self.write("members.dat", b"".join(make_board.member_record(**m) for m in MEMBERS))
        self.write("readme.1st", "".join("line %d\r\n" % n for n in range(1, 46)))

    def board_files(self):
        return {name: self.read(name) for name in ("bbs/mwork/users.dat", "members.dat")}

    def send_stray_keys(self, session):
        """Sends each stray key as a terminal does, and checks that the
        screen stays exactly as it was."""
        session.quiet()
        before = list(session.rows())
        for key in STRAY_KEYS:
            session.send(key)
            session.quiet(80)
        self.assertEqual(list(session.rows()), before)

    def test_function_cursor_and_alt_keys_answer_no_question(self):
        files = self.board_files()
        # (parameter, keys that lead to the question, its text, the answer that ends the run)
        questions = [
            ("/7", [], "Reset All Users Info to 0 ?", "n"),
            ("/6", [], "Change Security Levels? Are You Sure?", "n"),
            ("/6", ["y", "10\r20\r"], "Users To Security 20", "q"),
            ("/6", ["y", "10\r20\r", "n"], "Change More Securities?", "n"),
            ("/3", ["D"], "Delete this Record?", "n"),
        ]
        for parameter, leading, question, answer in questions:
            with self.subTest(parameter=parameter, question=question):
                session = PtySession([parameter], self.dir, when=WHEN)
                for keys in leading:
                    session.quiet()
                    session.send(keys)
                session.wait_for(question)
                self.send_stray_keys(session)
                session.send(answer)
                if parameter == "/3":
                    session.quiet()
                    self.assertNotIn("Delete", session.row(21))
                    session.send("q")
                self.assertEqual(session.finish(), 0)
                self.assertEqual(self.board_files(), files)
        self.assertFalse(self.exists("users.bak"))
        self.assertFalse(self.exists("members.bak"))

    def test_the_pager_turns_one_page_on_any_key_but_q(self):
        # PgDn, then Down: each one key, each one page, though their scan
        # codes are a capital Q and a P.
        for keys in (["\x1b[6~", "\x1b[B"], [" ", "x"], ["\x1bq", "\x1b[17;2~"]):
            with self.subTest(keys=keys):
                session = PtySession(["/?"], self.dir, when=WHEN)
                session.wait_for("line 1", row=1)
                for key, first_line in zip(keys, ("line 21", "line 41")):
                    session.send(key)
                    session.wait_for(first_line, row=1)
                session.quiet()
                self.assertEqual(session.row(1).strip(), "line 41")
                session.send("Q")
                self.assertEqual(session.finish(), 0)

    def test_a_nul_key_is_ignored_and_the_next_key_acts(self):
        session = PtySession(["/3"], self.dir, when=WHEN)
        session.wait_for("Number: 1 ", row=10)
        session.send("\0")
        session.quiet()
        session.send("+")
        session.wait_for("Bob Ray", row=11)
        session.send("D")
        session.wait_for("Delete this Record?", row=21)
        session.send("\0y")
        session.wait_for("Ann Lee", row=11)
        self.assertEqual([make_board.unpack_member(r)["name"] for r in
                          make_board.records(self.read("members.dat"), 139)], ["Ann Lee"])
        session.send("q")
        self.assertEqual(session.finish(), 0)

    def run_with_closed(self, descriptors, parameter):
        def close():
            for fd in descriptors:
                os.close(fd)
        # Without faketime: a preloaded library opening a file before the
        # program starts would take the closed descriptor itself.
        return subprocess.run([os.path.abspath(BINARY), parameter], cwd=self.dir, env=child_environment(),
                              preexec_fn=close, stdout=subprocess.DEVNULL, timeout=60).returncode

    def test_closed_standard_input_reads_as_the_end_of_input(self):
        # members.cfg's second line would answer "/7" with Y if it were read as keys.
        self.write("members.cfg", self.read("members.cfg").replace(b"\r\n", b"\r\nYy\r\n", 1))
        files = self.board_files()
        for descriptors in ((0,), (0, 1, 2)):
            with self.subTest(closed=descriptors):
                self.assertEqual(self.run_with_closed(descriptors, "/7"), 255)
                self.assertEqual(self.board_files(), files)
                self.assertFalse(self.exists("users.bak"))

    def test_through_a_pipe_each_question_stands_before_its_answer_is_read(self):
        files = self.board_files()
        dialogues = {
            "/7": [("Reset All Users Info to 0 ?", b"n")],
            "/6": [("Change Security Levels? Are You Sure?", b"y"), ("Change Which Security Level:", b"10\r"),
                   ("To What Security Level:", b"20\r"), ("Users To Security 20", b"n"),
                   ("Change More Securities?", b"q")],
        }
        for parameter, steps in dialogues.items():
            with self.subTest(parameter=parameter):
                proc = subprocess.Popen([os.path.abspath(BINARY), parameter], cwd=self.dir,
                                        env=child_environment(when=WHEN), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.addCleanup(proc.stdout.close)
                self.addCleanup(proc.stderr.close)
                out = b""
                try:
                    for question, answer in steps:
                        out = self.read_until(proc, out, question)
                        proc.stdin.write(answer)
                        proc.stdin.flush()
                    proc.stdin.close()
                    out += proc.stdout.read()
                    err = proc.stderr.read()
                    proc.wait(timeout=30)
                finally:
                    proc.kill()
                    proc.wait()
                self.assertEqual((proc.returncode, err), (0, b""))
                self.assertEqual(self.board_files(), files)
                if parameter == "/7":
                    # Written once, before the answer: not again at the end,
                    # where only the run's summary follows.
                    self.assertEqual(out.decode(), " " * 20 + "Reset All Users Info to 0 ?\n" +
                                     " " * 20 + "<Y>es <N>o <Q>uit ?\n/7 summary: nothing reset\n")

    def read_until(self, proc, out, text, limit=10.0):
        """Reads the program's standard output until `text` shows up."""
        deadline = time.monotonic() + limit
        while text.encode() not in out:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([proc.stdout], [], [], left)[0]:
                self.fail("%r not written before the answer; output so far:\n%s" % (text, out.decode()))
            data = os.read(proc.stdout.fileno(), 65536)
            if not data:
                self.fail("output ended without %r:\n%s" % (text, out.decode()))
            out += data
        return out

    def test_a_terminal_that_goes_away_ends_the_run_as_a_hangup(self):
        files = self.board_files()
        for parameter, question in (("/7", "Reset All Users Info to 0 ?"), ("/3", "Number: 1 ")) * 3:
            with self.subTest(parameter=parameter, controlling=True):
                session = PtySession([parameter], self.dir, when=WHEN)
                session.wait_for(question)
                os.close(session.master)
                _, status = os.waitpid(session.pid, 0)
                self.assertTrue(os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGHUP, status)
        # A terminal that is not the program's controlling terminal sends no
        # SIGHUP when it goes away: the hung-up terminal itself must tell.
        for parameter in ("/7", "/3"):
            with self.subTest(parameter=parameter, controlling=False):
                master, slave = pty.openpty()
                proc = subprocess.Popen([os.path.abspath(BINARY), parameter], cwd=self.dir,
                                        env=child_environment(when=WHEN), stdin=slave, stdout=slave, stderr=slave,
                                        start_new_session=True)
                os.close(slave)
                # Until the screen is drawn and the program waits for a key.
                shown = b""
                while not shown or select.select([master], [], [], 0.3)[0]:
                    shown += os.read(master, 65536)
                os.close(master)
                self.assertEqual(proc.wait(timeout=30), -signal.SIGHUP)
        self.assertEqual(self.board_files(), files)


if __name__ == "__main__":
    unittest.main()
