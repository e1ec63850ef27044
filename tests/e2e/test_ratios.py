"""The ratio check "/5" on a board from the board maker, on the built binary."""

import os
import re
import shutil
import struct
import unittest

import pyte

from e2e_support import BoardTest, make_board
from harness import PtySession, run_pipe, run_pty

WHEN = "2026-12-22 09:30:00"

RATIOS = ["Low: 10", "High:100", "Mode:B", "RCPM:10", "LCPM:30", "RFR: 5", "LFR: 20", "Adj: 2", "Kind:FILES"]
SETTINGS = dict(low=10, high=100, raise_calls=10, lower_calls=30, raise_files=5, lower_files=20, adjust=2)


def crlf(lines):
    return "".join(line + "\r\n" for line in lines)


def div(a, b):
    """Division truncating toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def rules_level(u, s=SETTINGS):
    """The level mode B with FILES gives an examined user."""
    level = u["level"]
    calls, messages = u["calls"], u["messages"]
    if messages > 0 and div(calls, s["raise_calls"]) < messages:
        level += s["adjust"]
    if messages > 0 and div(calls, s["lower_calls"]) > messages:
        level -= s["adjust"]
    if messages == 0 and calls >= s["lower_calls"]:
        level -= s["adjust"]
    up, down = u["files_up"], u["files_down"]
    if up > 0 and div(down, s["raise_files"]) < up:
        level += s["adjust"]
    if up > 0 and div(down, s["lower_files"]) > up:
        level -= s["adjust"]
    return min(max(level, s["low"]), s["high"])


def examined(u, excluded, s=SETTINGS):
    return u["name"].upper()[:30] not in excluded and s["low"] <= u["level"] < s["high"]


def screen_before_last_clear(raw):
    """What the terminal showed just before the program's last whole-screen clear."""
    screen = pyte.Screen(80, 25)
    pyte.ByteStream(screen).feed(raw[:raw.rfind(b"\x1b[2J")])
    return screen


def cell(screen, column, row):
    """(character, DOS foreground, DOS background) of a pyte screen cell."""
    shot = type("Shot", (), {"screen": screen})()
    code, fg, bg = PtySession.cell(shot, column, row)
    return chr(code), fg, bg


def blinking(raw, text):
    """Whether the colours set right before `text` was sent include blinking
    (pyte does not keep it)."""
    found = re.search(rb"\x1b\[([0-9;]*)m" + re.escape(text.encode()), raw)
    return found is not None and b"5" in found.group(1).split(b";")


def text_at(screen, column, row, length):
    return screen.display[row - 1][column - 1:column - 1 + length]


class Ratios(BoardTest):
    def make(self, verify):
        make_board.write_board(self.dir, users=40, seed=3)
        # A relative board directory keeps the notice paths on one row.
        self.write("members.cfg", make_board.crlf(make_board.MEMBERS_CFG.format(bbs="bbs", first=7, second=2)))
        self.write("ratios.cfg", crlf(RATIOS + (["VERIFY"] if verify else [])))

    def users(self):
        data = self.read("bbs/mwork/users.dat")
        return [make_board.unpack_host(r) for r in make_board.records(data, make_board.HOST_RECORD_SIZE)]

    def test_check_in_a_terminal_with_verify(self):
        self.make(verify=True)
        before = self.read("bbs/mwork/users.dat")
        # The first check takes the snapshot and examines nobody.
        session = run_pty(["/5"], self.dir, when=WHEN)
        self.assertEqual(session.status, 0)
        self.assertEqual(self.read("bbs/mwork/users.dat"), before)
        self.assertEqual(len(self.read("Ratios.dat")), 40 * 54)
        shot = screen_before_last_clear(session.raw)
        self.assertEqual(text_at(shot, 30, 10, 24), "Updating User Ratio Info")
        self.assertEqual(cell(shot, 30, 10), ("U", 15, 1))
        self.assertEqual(text_at(shot, 12, 9, 49), " " * 49)
        self.assertEqual(cell(shot, 12, 9)[2], 1)
        self.assertEqual(session.screen.display[9].strip(), "")

        # Users 5 to 9 post a message since; only they are examined.
        records = bytearray(before)
        active = range(5, 10)
        for n in active:
            (messages,) = struct.unpack_from("<i", records, n * 256 + 181)
            struct.pack_into("<i", records, n * 256 + 181, messages + 1)
        self.write("bbs/mwork/users.dat", bytes(records))
        expected = []
        for n, u in enumerate(self.users()):
            changes = n in active and examined(u, {"SYSOP", "GUEST"})
            expected.append(rules_level(u) if changes else u["level"])
        session = run_pty(["/5"], self.dir, when=WHEN)
        self.assertEqual(session.status, 0)
        self.assertEqual([u["level"] for u in self.users()], expected)
        changed = [n for n in active if expected[n] != make_board.unpack_host(records[n * 256:n * 256 + 256])["level"]]
        self.assertTrue(changed, "the seed gives no change; pick another")
        display = sorted(f for f in self.files() if f.startswith("bbs/display/"))
        self.assertEqual(display, sorted("bbs/display/%d.%s" % (n + 1, e) for n in changed for e in ("ANS", "BBS")))
        # The snapshot was taken anew after the adjustments.
        snapshot = self.read("Ratios.dat")
        self.assertEqual(struct.unpack_from("<i", snapshot, 5 * 54 + 50)[0],
                         struct.unpack_from("<i", records, 5 * 256 + 181)[0])

    def test_check_through_pipes_with_a_roster(self):
        self.make(verify=False)
        users = self.users()
        excluded = {"SYSOP", "GUEST"}
        expected = [rules_level(u) if examined(u, excluded) else u["level"] for u in users]
        changed = [n for n, u in enumerate(users) if expected[n] != u["level"]]
        kept = [n for n, u in enumerate(users) if examined(u, excluded) and expected[n] == u["level"]]
        self.assertTrue(len(changed) >= 2 and kept, "the seed gives too few cases; pick another")
        roster = [changed[0], kept[0], changed[-1]]
        self.write("members.dat", b"".join(make_board.member_record(n, users[n]["name"], 30) for n in roster))

        code, out, err = run_pipe(["/5"], self.dir, when=WHEN)
        self.assertEqual((code, err), (0, b""))
        self.assertEqual([u["level"] for u in self.users()], expected)
        members = [make_board.unpack_member(r) for r in make_board.records(self.read("members.dat"), 139)]
        self.assertEqual([m["user_number"] for m in members], [kept[0]])
        self.assertEqual(len(self.read("members.bak")), 3 * 139)
        notices = {}
        for n in changed:
            raised = expected[n] > users[n]["level"]
            # Every raised user gets the same pair of files, every lowered one the other.
            pair = (self.read("bbs/display/%d.ANS" % (n + 1)), self.read("bbs/display/%d.BBS" % (n + 1)))
            self.assertTrue(pair[0] and pair[1])
            self.assertEqual(notices.setdefault(raised, pair), pair)
            word = "raised" if raised else "lowered"
            self.assertIn("%s user %d %s from level %d to %d" % (word, n + 1, users[n]["name"], users[n]["level"],
                                                                 expected[n]),
                          self.read("vossik.log").decode())
        if len(notices) == 2:
            self.assertNotEqual(notices[True], notices[False])
        last = "BBS\\DISPLAY\\%d" % (changed[-1] + 1)
        lines = out.decode().split("\n")
        self.assertTrue(any("Creating File: " + last + ".ANS" in line for line in lines), out.decode())
        self.assertTrue(any("Creating File: " + last + ".BBS" in line for line in lines), out.decode())
        self.assertNotIn(b"Checking Ratio info!", out)
        self.assertNotIn(b"\x1b", out)

    def test_notice_files_the_board_deleted_or_ended_with_ctrl_z(self):
        # The first check takes the snapshot; then everyone posts a message,
        # and the board has deleted or changed the files of three users the
        # second check changes. It runs to the end: the snapshot is taken anew.
        self.make(verify=True)
        self.assertEqual(run_pipe(["/5"], self.dir, when=WHEN)[0], 0)
        records = bytearray(self.read("bbs/mwork/users.dat"))
        for n in range(40):
            (messages,) = struct.unpack_from("<i", records, n * 256 + 181)
            struct.pack_into("<i", records, n * 256 + 181, messages + 1)
        self.write("bbs/mwork/users.dat", bytes(records))
        users = self.users()
        changed = [n for n, u in enumerate(users) if examined(u, {"SYSOP", "GUEST"}) and rules_level(u) != u["level"]]
        self.assertTrue(len(changed) >= 3, "the seed gives too few changes; pick another")
        # The same check on an untouched copy gives the notices every file
        # must end with.
        control = self.path("control")
        shutil.copytree(self.dir, control, ignore=shutil.ignore_patterns("control"))

        one, two, three = ["bbs/display/%d" % (n + 1) for n in changed[:3]]
        self.write(one + ".ANS", b"old\r\n")  # its plain file deleted
        self.write(two + ".bbs", b"gone\r\n")  # its ANSI file deleted
        self.write(three + ".ANS", b"old\r\n\x1a")
        self.write(three + ".BBS", b"old\r\n\x1a")
        for directory in (self.dir, control):
            code, _, err = run_pipe(["/5"], directory, when=WHEN)
            self.assertEqual((code, err), (0, b""), directory)
        self.assertEqual([u["level"] for u in self.users()],
                         [rules_level(u) if n in changed else u["level"] for n, u in enumerate(users)])

        def fresh(name):
            with open(os.path.join(control, name), "rb") as f:
                return f.read()

        expected = {one + ".ANS": b"old\r\n" + fresh(one + ".ANS"), one + ".BBS": fresh(one + ".BBS"),
                    two + ".ANS": fresh(two + ".ANS"), two + ".bbs": fresh(two + ".BBS"),
                    three + ".ANS": b"old\r\n" + fresh(three + ".ANS"), three + ".BBS": b"old\r\n" + fresh(three + ".BBS")}
        for name, data in expected.items():
            self.assertEqual(self.read(name), data, name)
        self.assertEqual(self.read("Ratios.dat"), fresh("Ratios.dat"))
        self.assertEqual(struct.unpack_from("<i", self.read("Ratios.dat"), 5 * 54 + 50)[0],
                         struct.unpack_from("<i", records, 5 * 256 + 181)[0])

    def test_zero_divisor_changes_nothing(self):
        self.make(verify=True)
        self.write("ratios.cfg", crlf(RATIOS[:3] + ["RCPM:0"] + RATIOS[4:] + ["VERIFY"]))
        self.write("members.dat", make_board.member_record(3, "Anybody", 30))
        before = {name: self.read(name) for name in self.files()}
        code, out, err = run_pipe(["/5"], self.dir, when=WHEN)
        self.assertEqual(code, 200)
        self.assertEqual(err, b"Runtime error 200 at divide by ratios.cfg line 4.\n")
        after = {name: self.read(name) for name in self.files() if name != "vossik.log"}
        self.assertEqual(after, before)

        session = run_pty(["/5"], self.dir, when=WHEN)
        self.assertEqual(session.status, 200)
        self.assertEqual(text_at(session.screen, 33, 10, 20), "Checking Ratio info!")
        self.assertEqual(cell(session.screen, 33, 10), ("C", 14, 1))
        self.assertTrue(blinking(session.raw, "Checking Ratio info!"))
        # The error line follows at the cursor, as on DOS.
        self.assertIn("Runtime error 200 at divide by ratios.cfg line 4.", "".join(session.rows()))
        after = {name: self.read(name) for name in self.files() if name != "vossik.log"}
        self.assertEqual(after, before)


if __name__ == "__main__":
    unittest.main()
