"""The daily event on the built binary, day after day on one board: the
countdown, the two warnings with their notice files, expiry with the host
level drop, the removal from the roster, the enrolment of new members, the
change log; the screen it leaves; and the run-time errors it can end with."""

import datetime
import os
import unittest

from e2e_support import BoardTest, make_board
from harness import PtySession, run_pipe

FIRST_DAY = datetime.date(2026, 12, 22)
HOST = 256
MEMBER = 139
# Groups: level 20 gets 30 days and drops to 10; level 30 gets 90 days and
# keeps his level (drop to 0).
MEMBERS_CFG = ("bbs\r\nTest board\r\n\r\n{first}\r\n{second}\r\nLow: 10\r\nHigh:50\r\n"
               "Sec: 20\r\nDays:30\r\nDrop:10\r\nSec: 30\r\nDays:90\r\nDrop:0\r\n")


def date_of(day):
    return FIRST_DAY + datetime.timedelta(days=day - 1)


def date_text(day):
    d = date_of(day)
    return d.strftime("%A").upper() + " " + d.strftime("%m-%d-%Y")


def when(day):
    return date_of(day).isoformat() + " 09:30:00"


def stamp(day):
    return date_of(day).isoformat() + " 09:30 daily "


def quiet_day(counted):
    """The summary of a day that only counted members down."""
    return ("summary: %d counted down, 0 first warnings, 0 second warnings, 0 expired (0 levels dropped), "
            "0 removed, 0 enrolled, 0 notice files" % counted)


def lines(data):
    return data.split(b"\r\n")[:-1]


class Daily(BoardTest):
    def make(self, users, members, first=7, second=2, display=True):
        """A hand-built board: users are (name, level) pairs."""
        self.write("members.cfg", MEMBERS_CFG.format(first=first, second=second))
        self.write("bbs/mwork/users.dat", b"".join(
            make_board.host_record(name, level, calls=i, filler=bytes([i % 250 + 1, 0x5A]))
            for i, (name, level) in enumerate(users)))
        if display:
            self.write("bbs/display/.keep", b"")
        self.write("members.dat", b"".join(members))

    def day(self, number, code=0):
        status, out, err = run_pipe([], self.dir, when=when(number))
        self.assertEqual(status, code, err)
        self.assertNotIn(b"\x1b", out)
        return out, err

    def roster(self, name="members.dat"):
        return [make_board.unpack_member(r) for r in make_board.records(self.read(name), MEMBER)]

    def days(self):
        return [(m["name"], m["days_left"]) for m in self.roster()]

    def log(self):
        return self.read("vossik.log").decode("utf-8") if self.exists("vossik.log") else ""

    def assert_notice(self, files, kinds, made_on, forms=(0, 1)):
        """The ANSI and the plain notice file (or those of `forms`: 0 ANSI,
        1 plain) hold the default template of each kind in turn (first or
        second warning), made on the given days."""
        shapes = {
            "first": ((b"\x1b[40m\x1b[0;1m@BREAKOFF@@MOREOFF@@CLS@\x1b[2J", 9), (b"@BREAKOFF@@MOREOFF@@CLS@", 23),
                      b"expire in: 7 days."),
            "second": ((b"\x1b[40m@CLS@\x1b[0;1m@MOREOFF@@BREAKOFF@\x1b[2J", 7), (b"@MOREOFF@@BREAKOFF@@CLS@", 23),
                       b"2 Days"),
        }
        for which, data in zip(forms, files):
            self.assertTrue(data.endswith(b"\r\n"))
            rows = lines(data)
            at = 0
            for kind, day in zip(kinds, made_on):
                start, count = shapes[kind][which]
                part = rows[at:at + count]
                self.assertTrue(part[0].startswith(start), part[0])
                self.assertIn(b"@MOREON@@MORE@", part[-1])
                self.assertIn(date_text(day).encode(), b"\r\n".join(part))
                self.assertIn(shapes[kind][2], b"\r\n".join(part))
                at += count
            self.assertEqual(at, len(rows))

    def notice(self, number):
        return self.read("bbs/display/%d.ANS" % number), self.read("bbs/display/%d.BBS" % number)

    def test_day_after_day_on_one_board(self):
        users = [("Sysop", 100), ("Bob Ray", 30), ("Cy Fox", 20)]
        users += [("User %d" % i, 5) for i in range(3, 41)]
        users += [("Ann Lee", 20)]
        self.make(users, [
            make_board.member_record(41, "Ann Lee", 7, security=20, drop_to=10),
            make_board.member_record(1, "Bob Ray", 0, security=30, drop_to=0),
            make_board.member_record(4, "User 4", -1, security=5, drop_to=10),
        ])
        host = self.read("bbs/mwork/users.dat")

        # Day 1: Ann is warned, Bob expires keeping level 30 and is enrolled
        # again at once, Cy is new. The new members get no notice and no
        # countdown today. The summary of the run ends the transcript too.
        out, _ = self.day(1)
        self.assertTrue(out.endswith(b"\ndaily summary: 1 counted down, 1 first warning, 0 second warnings, 1 expired "
                                     b"(0 levels dropped), 1 removed, 2 enrolled, 2 notice files\n"), out)
        self.assertEqual(self.days(), [("Ann Lee", 6), ("User 4", -1), ("Bob Ray", 90), ("Cy Fox", 30)])
        self.assertEqual([(m["name"], m["days_left"], m["delete_mark"]) for m in self.roster("members.bak")],
                         [("Ann Lee", 6, 0), ("Bob Ray", 0, 1), ("User 4", -1, 0)])
        bob = self.roster()[2]
        self.assertEqual((bob["user_number"], bob["security"], bob["member_since"]), (1, 30, date_text(1)))
        self.assertEqual(sorted(f for f in self.files() if f.startswith("bbs/display/4")),
                         ["bbs/display/42.ANS", "bbs/display/42.BBS"])
        # Beside the board's files, the run's undo record and the roster it kept.
        self.assertEqual(sorted(self.files()), sorted([
            "bbs/display/.keep", "bbs/display/42.ANS", "bbs/display/42.BBS", "bbs/mwork/users.dat",
            "members.bak", "members.cfg", "members.dat", "undo/000001.members.dat", "undo/000001.rec",
            "vossik.log"]))
        self.assert_notice(self.notice(42), ["first"], [1])
        self.assertEqual(self.read("bbs/mwork/users.dat"), host)
        self.assertEqual(self.log(), "".join(stamp(1) + line + "\n" for line in [
            "membership of member 2, user 2 Bob Ray expired: level kept",
            "removed member 2, user 2 Bob Ray from the roster: expired",
            "first warning for member 1, user 42 Ann Lee (7 days left), notice files 42.ANS and 42.BBS",
            "enrolled user 2 Bob Ray as member 3 (level 30, 90 days)",
            "enrolled user 3 Cy Fox as member 4 (level 20, 30 days)",
            "summary: 1 counted down, 1 first warning, 0 second warnings, 1 expired (0 levels dropped), "
            "1 removed, 2 enrolled, 2 notice files",
        ]))

        # Days 2 to 5: the countdown alone, which the summary alone records.
        log = self.log()
        backup = self.read("members.bak")
        for number in range(2, 6):
            self.day(number)
        self.assertEqual(self.days(), [("Ann Lee", 2), ("User 4", -1), ("Bob Ray", 86), ("Cy Fox", 26)])
        self.assertEqual(self.log(), log + "".join(stamp(number) + quiet_day(3) + "\n" for number in range(2, 6)))
        self.assertEqual(self.read("members.bak"), backup)

        # Day 6: the second warning, appended to Ann's notice files.
        log = self.log()
        self.day(6)
        self.assert_notice(self.notice(42), ["first", "second"], [1, 6])
        self.assertEqual(self.log(), log + stamp(6) + "second warning for member 1, user 42 Ann Lee "
                         "(2 days left), notice files 42.ANS and 42.BBS\n" + stamp(6) +
                         "summary: 3 counted down, 0 first warnings, 1 second warning, 0 expired (0 levels "
                         "dropped), 0 removed, 0 enrolled, 2 notice files\n")

        # Day 7 counts Ann down to 0; day 8 expires her: level 20 drops to
        # 10, which has no group, so she is not enrolled again.
        self.day(7)
        self.assertEqual(self.days()[0], ("Ann Lee", 0))
        roster_before = self.read("members.dat")
        log = self.log()
        self.day(8)
        self.assertEqual(self.days(), [("User 4", -1), ("Bob Ray", 83), ("Cy Fox", 23)])
        marked = bytearray(roster_before)
        marked[106] = 1
        for at in range(MEMBER, len(marked), MEMBER):
            days = int.from_bytes(marked[at + 58:at + 60], "little", signed=True)
            if days > 0:
                marked[at + 58:at + 60] = (days - 1).to_bytes(2, "little", signed=True)
        self.assertEqual(self.read("members.bak"), bytes(marked))
        expected_host = bytearray(host)
        expected_host[41 * HOST + 133:41 * HOST + 135] = (10).to_bytes(2, "little")
        self.assertEqual(self.read("bbs/mwork/users.dat"), bytes(expected_host))
        self.assertEqual(self.read("users.bak"), host)
        self.assertEqual(self.log(), log + "".join(stamp(8) + line + "\n" for line in [
            "membership of member 1, user 42 Ann Lee expired: level 20 -> 10",
            "removed member 1, user 42 Ann Lee from the roster: expired",
            "summary: 2 counted down, 0 first warnings, 0 second warnings, 1 expired (1 level dropped), "
            "1 removed, 0 enrolled, 0 notice files",
        ]))
        self.assert_notice(self.notice(42), ["first", "second"], [1, 6])

    def test_equal_warning_values_write_only_the_second_notice(self):
        self.make([("Ann Lee", 20)], [make_board.member_record(0, "Ann Lee", 2)], first=2, second=2)
        self.day(1)
        self.assert_notice(self.notice(1), ["second"], [1])
        self.assertEqual(self.log(), stamp(1) + "second warning for member 1, user 1 Ann Lee (2 days left), "
                         "notice files 1.ANS and 1.BBS\n" + stamp(1) + "summary: 1 counted down, 0 first warnings, "
                         "1 second warning, 0 expired (0 levels dropped), 0 removed, 0 enrolled, 2 notice files\n")

    def test_two_runs_on_one_day_count_down_twice(self):
        self.make([("Ann Lee", 20)], [make_board.member_record(0, "Ann Lee", 8)])
        self.day(1)
        self.assertFalse(self.exists("bbs/display/1.ANS"))
        self.day(1)
        self.assertEqual(self.days(), [("Ann Lee", 6)])
        self.assert_notice(self.notice(1), ["first"], [1])
        # The second run of the date says so, in the log and after the transcript.
        self.assertIn(stamp(1) + "the daily event already ran today at 09:30; members were counted down "
                      "again\n", self.log())

    def test_the_screen_is_left_black_with_the_cursor_on_row_3(self):
        self.make([("Ann Lee", 20), ("Cy Fox", 20)], [make_board.member_record(0, "Ann Lee", 9)])
        session = PtySession([], self.dir, when=when(1))
        self.assertEqual(session.finish(), 0)
        self.assertIn(b"Members Days Left Updated!", session.raw)
        self.assertEqual(session.cursor(), (1, 3))
        for row in range(1, 26):
            for column in range(1, 81):
                self.assertEqual(session.cell(column, row)[0::2], (32, 0), (column, row))
        self.assertEqual(self.days(), [("Ann Lee", 8), ("Cy Fox", 30)])


def dos_text(data):
    """What a DOS reader shows of a text file: everything before the first Ctrl-Z."""
    return data.split(b"\x1a", 1)[0]


class DisplayFiles(BoardTest):
    """Notice files beside a real board: the board deletes the one of a pair
    it has shown, and DOS text files end with a Ctrl-Z that readers stop at.
    User 42 is warned on day 1 (first) and day 6 (second)."""

    make = Daily.make
    day = Daily.day
    log = Daily.log
    notice = Daily.notice
    assert_notice = Daily.assert_notice

    def setUp(self):
        super().setUp()
        users = [("Sysop", 100)] + [("User %d" % i, 5) for i in range(1, 41)] + [("Ann Lee", 20)]
        self.make(users, [make_board.member_record(41, "Ann Lee", 7)])

    def count_down_to_the_second_warning(self):
        for number in range(2, 6):
            self.day(number)

    def test_the_board_deleted_one_file_of_the_pair(self):
        # The ANSI file decides: with it, a missing plain file is made afresh
        # and the ANSI file is appended to; without it both are made afresh.
        cases = [("42.BBS", ["first", "second"], [1, 6]), ("42.ANS", ["second"], [6])]
        for deleted, ansi_kinds, ansi_days in cases:
            with self.subTest(deleted=deleted):
                self.tearDown()
                self.setUp()
                self.day(1)
                self.assert_notice(self.notice(42), ["first"], [1])
                self.count_down_to_the_second_warning()
                os.remove(self.path("bbs", "display", deleted))
                # A user who qualifies now is enrolled on day 6 only if the
                # run gets past the notices.
                with open(self.path("bbs", "mwork", "users.dat"), "ab") as f:
                    f.write(make_board.host_record("Cy Fox", 20))
                self.day(6)
                ansi, plain = self.notice(42)
                self.assert_notice([ansi], ansi_kinds, ansi_days, forms=[0])
                self.assert_notice([plain], ["second"], [6], forms=[1])
                self.assertEqual(self.log().splitlines()[-3:], [
                    stamp(6) + "second warning for member 1, user 42 Ann Lee (2 days left), "
                    "notice files 42.ANS and 42.BBS",
                    stamp(6) + "enrolled user 43 Cy Fox as member 2 (level 20, 30 days)",
                    stamp(6) + "summary: 1 counted down, 0 first warnings, 1 second warning, 0 expired "
                    "(0 levels dropped), 0 removed, 1 enrolled, 2 notice files",
                ])

    def test_a_sysops_files_ending_in_ctrl_z(self):
        self.write("bbs/display/42.ANS", b"\x1b[0mWelcome\r\n\x1a")
        self.write("bbs/display/42.BBS", b"Welcome\r\n\x1a")
        self.day(1)
        ansi, plain = self.notice(42)
        self.assertTrue(ansi.startswith(b"\x1b[0mWelcome\r\n"), ansi[:20])
        self.assertTrue(plain.startswith(b"Welcome\r\n"), plain[:20])
        # No Ctrl-Z is left to hide the notice from a DOS reader.
        self.assertEqual((dos_text(ansi), dos_text(plain)), (ansi, plain))
        self.assert_notice((ansi[len(b"\x1b[0mWelcome\r\n"):], plain[len(b"Welcome\r\n"):]), ["first"], [1])

    def test_an_empty_template_then_a_reminder(self):
        # An empty template yields the single line Ctrl-Z: the first notice
        # is an end of file, and the next day's reminder goes over it.
        self.write("users.ans", b"")
        self.day(1)
        ansi, plain = self.notice(42)
        self.assertEqual(ansi, b"\x1a\r\n")
        self.assert_notice([plain], ["first"], [1], forms=[1])
        self.count_down_to_the_second_warning()
        self.day(6)
        ansi, plain = self.notice(42)
        self.assertEqual(dos_text(ansi), ansi)
        self.assert_notice([ansi], ["second"], [6], forms=[0])
        self.assert_notice([plain], ["first", "second"], [1, 6], forms=[1])


class DailyFailures(BoardTest):
    """Each failure ends the run with its run-time error; what was written
    before stays written and whole."""

    make = Daily.make
    roster = Daily.roster

    def run_day(self, code, error):
        status, out, err = run_pipe([], self.dir, when=when(1))
        self.assertEqual((status, err.decode()), (code, error + "\n"))
        self.assertNotIn(b"\x1b", out)

    def test_no_display_directory(self):
        self.make([("Ann Lee", 20), ("Cy Fox", 20)], [make_board.member_record(0, "Ann Lee", 7)], display=False)
        self.run_day(3, "Runtime error 3 at open bbs/display/1.ANS.")
        # Nothing changed: Ann was not counted down on a day her warning could
        # not be written, and nobody was enrolled.
        self.assertEqual(self.read("members.dat"), make_board.member_record(0, "Ann Lee", 7))
        log = self.read("vossik.log").decode()
        self.assertTrue(log.endswith(
            "daily run-time error 3 at open bbs/display/1.ANS\n" + stamp(1) + "summary: ended by run-time "
            "error 3 (path not found) at open bbs/display/1.ANS; done: 0 counted down, 0 first warnings, 0 "
            "second warnings, 0 expired (0 levels dropped), 0 removed, 0 enrolled, 0 notice files\n"), log)
        # No warning is logged for notice files that were never written.
        self.assertNotIn("warning for", log)
        # Mended, the next run is the day an untouched board would have had,
        # and says nothing of a run before: nobody was counted down.
        os.makedirs(self.path("bbs/display"))
        status, out, err = run_pipe([], self.dir, when=when(1))
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(self.read("members.dat")[:MEMBER], make_board.member_record(0, "Ann Lee", 6))
        self.assertNotIn(b"already ran today", out)

    def test_host_user_file_too_short_for_a_member(self):
        self.make([("Ann Lee", 20), ("Bob Ray", 20)], [
            make_board.member_record(1, "Bob Ray", 0, drop_to=10),
            make_board.member_record(7, "Gone Away", 0, drop_to=10),
            make_board.member_record(0, "Ann Lee", 5),
        ])
        host = self.read("bbs/mwork/users.dat")
        before = self.read("members.dat")
        self.run_day(100, "Runtime error 100 at read record 7 of bbs/mwork/users.dat.")
        # Bob's drop and mark are written; nothing is counted down or packed.
        marked = bytearray(before)
        marked[106] = 1
        self.assertEqual(self.read("members.dat"), bytes(marked))
        self.assertFalse(self.exists("members.bak"))
        self.assertEqual(self.read("users.bak"), host)
        self.assertEqual(make_board.unpack_host(self.read("bbs/mwork/users.dat")[HOST:])["level"], 10)


if __name__ == "__main__":
    unittest.main()
