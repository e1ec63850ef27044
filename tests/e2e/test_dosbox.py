"""The notice files as the board's DOS side sees them: a real DOSBox
(Debian's dosbox, headless) keeps the board mounted as C: while Vossik runs
from Linux, and DOS then types every notice file by name, with no RESCAN.

DOSBox lists a mounted directory once and keeps the listing; a name missing
from it is asked of Linux as DOS spells it, in capitals. So the batch file
lists the display directory first, as a running board would have, and a
lower-case control file written from Linux afterwards must stay unseen: that
shows the listing really was in use."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from e2e_support import make_board
from harness import run_pipe

WHEN = "2026-12-22 04:00:00"
WAIT_SECONDS = 60

# Board users by index (user number = index + 1). Members 7, 8, 9 and 42 are
# warned by the daily event; users 20 and 21 are raised and lowered by "/5";
# everyone else is outside the ratio check's levels.
WARNED = {6: "Ann Lee", 7: "Bob Ray", 8: "Cy Fox", 41: "Dee Dawn"}
RAISED, LOWERED = 19, 20

MEMBERS_CFG = "{bbs}\r\nTest board\r\n\r\n7\r\n2\r\nLow: 10\r\nHigh:50\r\nSec: 20\r\nDays:30\r\nDrop:10\r\n"
RATIOS_CFG = "Low: 10\r\nHigh:100\r\nMode:B\r\nRCPM:10\r\nLCPM:30\r\nRFR: 5\r\nLFR: 20\r\nAdj: 2\r\nKind:FILES\r\n"

# What is in the display directory before DOSBox starts: a pair an earlier
# run made in lower case, an ANSI file whose plain twin the board deletes
# (through DOS, below), and a sysop's pair ending in Ctrl-Z.
BEFORE = {
    "7.ans": b"earlier notice\r\n",
    "7.bbs": b"earlier plain\r\n",
    "8.ANS": b"shown to a caller without ANSI\r\n",
    "8.BBS": b"shown, then deleted\r\n",
    "9.ANS": b"\x1b[0mWelcome\r\n\x1a",
    "9.BBS": b"Welcome\r\n\x1a",
}
FIRST, SECOND = b"expire in: 7 days", b"2 Days"
# Every notice file the two runs leave: its DOS name, its name on disk, what
# it keeps from before, and a phrase of the notice it gets.
NOTICES = [
    ("7.ANS", "7.ans", BEFORE["7.ans"], FIRST),
    ("7.BBS", "7.bbs", BEFORE["7.bbs"], FIRST),
    ("8.ANS", "8.ANS", BEFORE["8.ANS"], SECOND),
    ("8.BBS", "8.BBS", b"", SECOND),
    ("9.ANS", "9.ANS", b"\x1b[0mWelcome\r\n", FIRST),
    ("9.BBS", "9.BBS", b"Welcome\r\n", FIRST),
    ("42.ANS", "42.ANS", b"", FIRST),
    ("42.BBS", "42.BBS", b"", FIRST),
    ("20.ANS", "20.ANS", b"", b"Raised"),
    ("20.BBS", "20.BBS", b"", b"Raised"),
    ("21.ANS", "21.ANS", b"", b"Dropped"),
    ("21.BBS", "21.BBS", b"", b"Dropped"),
]
CONTROL = "99.ans"

CONFIG = """[sdl]
output=surface
[mixer]
nosound=true
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[midi]
mpu401=none
mididevice=none
[autoexec]
mount c "{board}"
mount d "{flags}" -t floppy
c:
call d:\\board.bat
exit
"""


def batch_file():
    """The DOS side: list the display directory, delete what the board has
    shown, signal ready, wait for Vossik, type every notice file, signal done."""
    lines = [
        "@echo off",
        r"dir C:\DISPLAY > D:\LIST.TXT",
        r"del C:\DISPLAY\8.BBS",
        r"echo ready > D:\READY.FLG",
        ":wait",
        r"if not exist D:\GO.FLG goto wait",
    ]
    for number, name in enumerate([notice[0] for notice in NOTICES] + [CONTROL.upper()]):
        lines.append(r"type C:\DISPLAY\%s > D:\R%d.TXT" % (name, number))
    lines.append(r"echo done > D:\DONE.FLG")
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def build_board(top):
    """Vossik's directory and a board kept in capitals, as under DOSBox."""
    board = os.path.join(top, "TRIBBS")
    os.makedirs(os.path.join(board, "MWORK"))
    os.makedirs(os.path.join(board, "DISPLAY"))
    users = []
    for n in range(42):
        if n == 0:
            users.append(make_board.host_record("Sysop", 100))
        elif n in WARNED:
            users.append(make_board.host_record(WARNED[n], 20))
        elif n == RAISED:
            users.append(make_board.host_record("Eve Oak", 20, messages=3))
        elif n == LOWERED:
            users.append(make_board.host_record("Fay Elm", 20, calls=60))
        else:
            users.append(make_board.host_record("User %d" % (n + 1), 5))
    with open(os.path.join(board, "MWORK", "USERS.DAT"), "wb") as f:
        f.write(b"".join(users))
    for name, data in BEFORE.items():
        with open(os.path.join(board, "DISPLAY", name), "wb") as f:
            f.write(data)
    vossik = os.path.join(top, "vossik")
    os.makedirs(vossik)
    days = {6: 7, 7: 2, 8: 7, 41: 7}
    with open(os.path.join(vossik, "members.dat"), "wb") as f:
        f.write(b"".join(make_board.member_record(n, WARNED[n], days[n]) for n in sorted(WARNED)))
    with open(os.path.join(vossik, "members.cfg"), "wb") as f:
        f.write(MEMBERS_CFG.format(bbs=board).encode())
    with open(os.path.join(vossik, "ratios.cfg"), "wb") as f:
        f.write(RATIOS_CFG.encode())
    return board, vossik


class DosBox:
    """A headless DOSBox running the board's batch file, stopped with SIGKILL
    (DOSBox 0.74 ignores SIGTERM while a batch loop runs)."""

    def __init__(self, top, board):
        self.flags = os.path.join(top, "flags")
        os.makedirs(self.flags)
        with open(os.path.join(self.flags, "board.bat"), "wb") as f:
            f.write(batch_file())
        self.config = os.path.join(top, "dosbox.conf")
        with open(self.config, "w") as f:
            f.write(CONFIG.format(board=board, flags=self.flags))
        self.home = os.path.join(top, "home")
        os.makedirs(self.home)
        self.output = open(os.path.join(top, "dosbox.out"), "w+b")
        self.process = None

    def start(self):
        env = dict(os.environ, HOME=self.home, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        self.process = subprocess.Popen(["dosbox", "-conf", self.config, "-exit"], env=env,
                                        stdin=subprocess.DEVNULL, stdout=self.output, stderr=subprocess.STDOUT,
                                        start_new_session=True)

    def wait_for(self, flag):
        """True once the flag file exists; False when DOSBox has ended or the
        time is up."""
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            if os.path.exists(os.path.join(self.flags, flag)):
                return True
            if self.process.poll() is not None:
                return False
            time.sleep(0.05)
        return False

    def said(self):
        self.output.flush()
        self.output.seek(0)
        return self.output.read().decode(errors="replace")[-2000:]

    def result(self, number):
        with open(os.path.join(self.flags, "R%d.TXT" % number), "rb") as f:
            return f.read()

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.output.close()


class UnderDosBox(unittest.TestCase):
    def setUp(self):
        if shutil.which("dosbox") is None:
            self.skipTest("dosbox is not installed (tools/install-deps.sh installs Debian's dosbox)")
        self.top = tempfile.mkdtemp(prefix="vossik-dosbox-")
        self.addCleanup(shutil.rmtree, self.top, ignore_errors=True)

    def test_dos_reads_every_notice_file_by_name_without_a_rescan(self):
        board, vossik = build_board(self.top)
        display = os.path.join(board, "DISPLAY")
        dosbox = DosBox(self.top, board)
        self.addCleanup(dosbox.stop)
        dosbox.start()
        if not dosbox.wait_for("READY.FLG"):
            if dosbox.process.poll() is not None:
                self.skipTest("dosbox cannot start here (exit %s): %s" % (dosbox.process.returncode, dosbox.said()))
            self.fail("DOSBox did not reach its batch file in %d s: %s" % (WAIT_SECONDS, dosbox.said()))
        self.assertFalse(os.path.exists(os.path.join(display, "8.BBS")), "DOS did not delete 8.BBS")

        # The daily event warns members 7, 8, 9 and 42 (and enrols 20 and
        # 21); "/5" raises 20 and lowers 21.
        for args in ([], ["/5"]):
            code, _, err = run_pipe(args, vossik, when=WHEN)
            self.assertEqual((code, err), (0, b""), args)
        with open(os.path.join(display, CONTROL), "wb") as f:
            f.write(b"made from Linux in lower case\r\n")
        with open(os.path.join(dosbox.flags, "GO.FLG"), "wb") as f:
            f.write(b"go\r\n")
        self.assertTrue(dosbox.wait_for("DONE.FLG"), "DOSBox did not finish: " + dosbox.said())

        # The listing was in use: a lower-case name made since is not found.
        self.assertIn(b"not found", dosbox.result(len(NOTICES)))
        for number, (name, _, kept, phrase) in enumerate(NOTICES):
            with self.subTest(file=name):
                # The file Linux holds under the name in any case.
                found = [entry for entry in os.listdir(display) if entry.upper() == name]
                self.assertEqual(len(found), 1, found)
                with open(os.path.join(display, found[0]), "rb") as f:
                    data = f.read()
                # DOS shows the file whole, as on disk: TYPE stops at a
                # Ctrl-Z, and none is left to hide the notice.
                self.assertEqual(dosbox.result(number), data)
                self.assertNotIn(b"\x1a", data)
                self.assertTrue(data.startswith(kept), data[:80])
                notice = data[len(kept):]
                self.assertIn(b"TUESDAY 12-22-2026", notice)
                self.assertIn(phrase, notice)
                self.assertTrue(notice.endswith(b"\r\n") and b"@MOREON@@MORE@" in notice[-40:], notice[-80:])
        # Existing files kept their names; new ones are in capitals.
        self.assertEqual(sorted(os.listdir(display)), sorted([notice[1] for notice in NOTICES] + [CONTROL]))


if __name__ == "__main__":
    unittest.main()
