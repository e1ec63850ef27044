"""The "/3" roster editor on the built binary, in a pseudo-terminal."""

import os
import time
import unittest

from e2e_support import SITE_CONFIG, BoardTest
import make_board
from harness import PtySession

WHEN = "2026-12-22 09:30:00"
HOME, END, DOWN, PAGE_DOWN = "\x1b[H", "\x1b[F", "\x1b[B", "\x1b[6~"

BOX, SHADOW, VALUE = (14, 1), (8, 0), (15, 1)

MEMBERS = [
    dict(user_number=10, name="Ann Lee", days_left=30, security=20, drop_to=10, member_since="FRIDAY 03-10-1995",
         phone="513-555-0100", city="Dayton, OH", counters=(40, 3, 4000, 300, 5, 12)),
    dict(user_number=3, name="Bob Ray", days_left=5, security=30, drop_to=0, phone="555-0101", city="Omaha, NE"),
    dict(user_number=6, name="ANN LEE", days_left=9),
    dict(user_number=1, name="Cy Dee", days_left=-1),
]


def frame():
    """The editor's frame: {(column, row): (byte, fg, bg)}."""
    cells = {}
    for row in range(1, 26):
        for column in range(1, 81):
            cells[column, row] = (176 if row < 25 else 32,) + BOX

    def put(column, row, data, colours):
        for i, byte in enumerate(data):
            cells[column + i, row] = (byte,) + colours

    left = [b"    Last Ratio    ", b"    Adjustment    ", b" " * 18, b" Calls:           ", b" File U/L:        ",
            b" File D/L:        ", b" Messages:        ", b" Kbytes Up:       ", b" Kbytes Dn:       ", b" " * 18]
    put(3, 6, b"\xc9" + b"\xcd" * 18 + b"\xbb", BOX)
    for i, text in enumerate(left):
        put(3, 7 + i, b"\xba" + text + b"\xba", BOX)
    put(3, 17, b"\xc8" + b"\xcd" * 18 + b"\xbc", BOX)
    for row in range(7, 18):
        put(23, row, b"\xb2", SHADOW)
    put(5, 18, b"\xb2" * 19, SHADOW)
    right = [b"               Member Information              ", b" " * 47,
             b"    BBS User Number:", b"    Current Member Number:", b"    Name:", b"    Member Since:",
             b"    Number of days Left:", b"    Phone Number:", b"    City/State:", b'    Current "Member" Security:',
             b"    Drop to Security:", b" " * 47]
    put(26, 6, b"\xc9" + b"\xcd" * 47 + b"\xbb", BOX)
    for i, text in enumerate(right):
        put(26, 7 + i, b"\xba" + text.ljust(47) + b"\xba", BOX)
    put(26, 19, b"\xc8" + b"\xcd" * 47 + b"\xbc", BOX)
    for row in range(7, 20):
        put(75, row, b"\xb2", SHADOW)
    put(28, 20, b"\xb2" * 48, SHADOW)
    return cells, put


def printout(member, number):
    """The nine printed lines of a member."""
    def line(label, value):
        return label.ljust(50, ".").encode() + str(value).encode("cp437") + b"\r\n"
    return (line("User Number On BBS:", member["user_number"] + 1) + line("Member Number:", number) +
            line("Members Name:", member["name"]) +
            line("Original Member Date:", member.get("member_since", "TUESDAY 12-22-2026")) +
            line("Days Left:", member["days_left"]) + line("Members Phone Number:", member.get("phone", "")) +
            line("Members City/State:", member.get("city", "")) +
            line("Member Security Level:", member.get("security", 20)) + b"\r\n")


class Editor(BoardTest):
    def setUp(self):
        super().setUp()
        self.write("members.cfg", SITE_CONFIG)
        self.write_roster(MEMBERS)

    def write_roster(self, members):
        self.write("members.dat", b"".join(make_board.member_record(**m) for m in members))

    def roster(self):
        return [make_board.unpack_member(r) for r in make_board.records(self.read("members.dat"), 139)]

    def start(self, env=None):
        session = PtySession(["/3"], self.dir, when=WHEN, env=env)
        session.wait_for("Current Member Number: 1", row=10)
        return session

    def shows(self, session, name, number):
        """Waits until member `number` named `name` is on show."""
        session.wait_for(name, row=11)
        session.wait_for("Number: %d " % number, row=10)

    def quit(self, session):
        session.send("Q")
        self.assertEqual(session.finish(), 0)

    def test_frame_values_and_command_lines_cell_for_cell(self):
        session = self.start()
        session.quiet()
        expected, put = frame()
        put(47, 9, b" 11".ljust(13), VALUE)
        put(54, 10, b"1".ljust(13), VALUE)
        put(37, 11, b"Ann Lee".ljust(37), VALUE)
        put(45, 12, b" FRIDAY 03-10-1995".ljust(22), VALUE)
        put(52, 13, b"30".ljust(12), VALUE)
        put(43, 14, b"   513-555-0100".ljust(17), VALUE)
        put(43, 15, b" Dayton, OH".ljust(24), VALUE)
        put(58, 16, b"20".ljust(6), VALUE)
        put(50, 17, b"10".ljust(13), VALUE)
        for row, value, start, width in ((10, b"12", 11, 9), (11, b"3", 14, 7), (12, b"40", 14, 7),
                                         (13, b"5", 14, 7), (14, b"300", 15, 5), (15, b"4000", 15, 5)):
            put(start, row, value.ljust(width), VALUE)
        pieces = [(1, [b" D", b"elete member  ", b"Q", b"uit   ", b"E", b"dit this record   ", b"F",
                       b"ind Member   ", b"+", b" =Next    ", b"-", b" =Previous  "]),
                  (2, [b" Home", b"= First Record", b"    End", b"= Last Record", b"      P", b"rint Record",
                       b"       A", b"ll Record Print"])]
        for row, texts in pieces:
            column = 1
            for i, text in enumerate(texts):
                put(column, row, text, (4 if i % 2 == 0 else 0, 7))
                column += len(text)
            self.assertEqual(column, 81)
        for row in range(1, 26):
            for column in range(1, 81):
                self.assertEqual(session.cell(column, row), expected[column, row], (column, row))
        self.quit(session)

    def test_browsing_wraps_at_both_ends(self):
        session = self.start()
        for key, name, number in (("-", "Cy Dee", 4), ("+", "Ann Lee", 1), ("+", "Bob Ray", 2), (END, "Cy Dee", 4),
                                  ("+", "Ann Lee", 1), (END, "Cy Dee", 4), (HOME, "Ann Lee", 1),
                                  ("-", "Cy Dee", 4), ("-", "ANN LEE", 3)):
            session.send(key)
            self.shows(session, name, number)
        self.quit(session)

    def test_down_arrow_and_page_down_do_nothing(self):
        printer = self.path("printer.out")
        session = self.start(env={"VOSSIK_PRINTER": printer})
        session.send(DOWN + PAGE_DOWN + DOWN)
        session.quiet()
        session.send("+")
        self.shows(session, "Bob Ray", 2)
        self.assertFalse(os.path.exists(printer))
        self.quit(session)

    def test_find_whole_names_in_any_case(self):
        session = self.start()
        session.send("+F")
        session.wait_for("Which Member", row=21)
        session.send("cy dee\r")
        self.shows(session, "Cy Dee", 4)
        session.send("f")
        session.wait_for("Which Member", row=21)
        session.send("ann lee\r")
        self.shows(session, "Ann Lee", 1)
        session.send("-")
        self.shows(session, "Cy Dee", 4)
        # A part of a name does not match: "Not Found", then member 1.
        session.send("F")
        session.wait_for("Which Member", row=21)
        session.send("bob\r")
        session.wait_for("Not Found", row=22)
        self.assertEqual(session.cell(15, 22), (ord("N"), 14, 1))
        self.shows(session, "Ann Lee", 1)
        self.quit(session)

    def test_edit_days_left(self):
        session = self.start()
        for keys, days in (("+", 0), ("+", -5)):
            session.send(keys)
            session.wait_for("Number: 2 ", row=10)
            session.send("E")
            session.wait_for("Enter Days Left:", row=21)
            session.send("%d\r" % days)
            session.wait_for("Left: %d " % days, row=13)
            session.send(HOME)
            session.wait_for("Number: 1 ", row=10)
            self.assertEqual(self.roster()[1]["days_left"], days)
        self.quit(session)
        self.assertEqual([m["days_left"] for m in self.roster()], [30, -5, 9, -1])

    def assert_prompt_message(self, session, text, row=22):
        """`text` in the prompt bar, red on light grey, centred on `row`."""
        column = 5 + (31 - len(text)) // 2
        session.wait_for(text, row=row)
        self.assertEqual(session.row(row)[column - 1:column - 1 + len(text)], text)
        self.assertEqual(session.cell(column, row), (ord(text[0]), 4, 7))
        self.assertEqual(session.cell(5, 21)[1:], (4, 7))
        self.assertEqual(session.cell(35, 23)[1:], (4, 7))

    def test_a_days_left_typo_is_asked_again(self):
        before = self.read("members.dat")
        session = self.start()
        session.send("+E")
        for typo in ("abc", "3o", "40000"):
            session.wait_for("Enter Days Left:", row=21)
            session.send(typo + "\r")
            self.assert_prompt_message(session, "Not a number")
            self.assertEqual(self.read("members.dat"), before)
        session.wait_for("Enter Days Left:", row=21)
        session.wait_for("? ", row=22)
        session.send("12\r")
        session.wait_for("Left: 12 ", row=13)
        self.assertEqual([m["days_left"] for m in self.roster()], [30, 12, 9, -1])
        self.quit(session)

    def test_a_failed_print_is_shown_and_the_editor_goes_on(self):
        before = self.read("members.dat")
        nowhere = self.path("no-such-directory", "lp0")
        # Without VOSSIK_PRINTER, and with no lp on the PATH; then a device
        # that cannot be opened.
        for env, reason in (({"PATH": self.path("bin")}, "lp not found"), ({"VOSSIK_PRINTER": nowhere}, None)):
            os.makedirs(self.path("bin"), exist_ok=True)
            session = self.start(env=env)
            for key in ("+P", "A"):
                session.send(key)
                if reason is not None:
                    self.assert_prompt_message(session, "Printer error: " + reason)
                else:
                    session.wait_for("Printer error: /", row=21)
                    # Too long for one row: from the top left, cut short of the window's last cell.
                    text = "".join(session.row(row)[4:35] for row in (21, 22, 23))
                    self.assertEqual(text, ("Printer error: %s: No such file or directory" % nowhere)[:92].ljust(93))
                    self.assertEqual(session.cell(5, 21), (ord("P"), 4, 7))
                session.send("x")  # the next key takes the message away
                session.wait_for("\u2591" * 35, row=22)
            session.send("+")
            self.shows(session, "ANN LEE", 3)
            self.quit(session)
        self.assertEqual(self.read("members.dat"), before)
        self.assertFalse(os.path.exists(nowhere))
        # Each failed print is logged with its cause.
        log = self.read("vossik.log").decode()
        self.assertEqual(log.count("/3 printer error: lp not found\n"), 2)
        self.assertEqual(log.count("/3 printer error: %s: No such file or directory\n" % nowhere), 2)

    def test_delete_answered_no_then_yes(self):
        session = self.start()
        session.send("--D")
        session.wait_for("Delete this Record?", row=21)
        session.send("N")
        self.wait_until(session, lambda: "Delete" not in session.row(21))
        self.shows(session, "ANN LEE", 3)
        self.assertEqual(len(self.roster()), 4)
        session.send("D")
        session.wait_for("Delete this Record?", row=21)
        session.send("y")
        self.shows(session, "Bob Ray", 1)
        self.assertEqual([m["name"] for m in self.roster()], ["Bob Ray", "Cy Dee"])
        session.send("+")
        self.shows(session, "Cy Dee", 2)
        self.quit(session)

    def test_quit_and_escape_end_the_run(self):
        for key in ("q", "\x1b"):
            session = self.start()
            session.send(key)
            self.assertEqual(session.finish(), 0, repr(key))
            self.assertEqual([r.strip() for r in session.rows()], [""] * 25)
            self.assertEqual(session.cell(1, 1), (32, 15, 0))

    def test_printouts_byte_for_byte(self):
        for count in (6, 7):
            members = [dict(user_number=i, name="Member %d" % i, days_left=i, phone="555-01%02d" % i,
                            city="Dayton, OH") for i in range(count)]
            self.write_roster(members)
            printer = self.path("printer-%d.out" % count)
            session = self.start(env={"VOSSIK_PRINTER": printer})
            session.send("+P")
            one = printout(members[1], 2)
            self.wait_for_file(printer, len(one))
            session.send("A")
            pages = b"".join(printout(m, i + 1) for i, m in enumerate(members[:6])) + b"\f"
            if count == 7:
                pages += printout(members[6], 7)
            self.wait_for_file(printer, len(one) + len(pages))
            session.send("+")
            self.shows(session, "Member 2", 3)
            self.quit(session)
            self.assertEqual(self.read(os.path.basename(printer)), one + pages)

    def wait_until(self, session, condition, limit=10.0):
        deadline = time.monotonic() + limit
        while not condition():
            if time.monotonic() > deadline:
                self.fail("condition not met; screen:\n" + "\n".join(session.rows()))
            session.quiet(30, limit=0.1)

    def wait_for_file(self, path, size, limit=10.0):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            if os.path.exists(path) and os.path.getsize(path) >= size:
                return
            time.sleep(0.02)
        self.fail("%s did not reach %d bytes" % (path, size))


if __name__ == "__main__":
    unittest.main()
