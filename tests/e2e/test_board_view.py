"""Seeing the whole board, on the built binary: the roster report agrees with
the daily events that follow it (run on a copy, one a day under faketime),
its comma-separated values parse to the table's rows; the ratio report
agrees user for user with a dry run of "/5" in every mode, with and without
VERIFY; --check passes the shipped examples and tells faults by its exit
code; reports and the check read only, also while another run holds the
lock; quiet runs print nothing on a good night; a members.cfg with Linux
line ends says so after its run-time error."""

import csv
import datetime
import fcntl
import io
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

from e2e_support import BoardTest, make_board, scratch_user, snapshot
from harness import BINARY, child_environment, run_pipe

TOP = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
EXAMPLE = os.path.join(TOP, "examples", "board")
TODAY = datetime.date(2026, 12, 22)
WHEN = "2026-12-22 14:00:00"
MEMBER = make_board.MEMBER_RECORD_SIZE
HOST = make_board.HOST_RECORD_SIZE

# A roster row of the table: member, user, name (perhaps cut), level, days,
# runs out, drop-to level, member since, and "yes" when marked.
TABLE_ROW = re.compile(r"^\s*(\d+)\s+(\d+) (.*?)\s+(-?\d+)\s+(-?\d+) (\S+)\s+(-?\d+) (\S+)(?: (yes))?$")


def at(day, hour="04:00:00"):
    return (TODAY + datetime.timedelta(days=day)).isoformat() + " " + hour


def mdy(day):
    return (TODAY + datetime.timedelta(days=day)).strftime("%m-%d-%Y")


def with_days(roster, days):
    """The roster with member i's days left set to days[i % len(days)]."""
    out = bytearray(roster)
    for index, offset in enumerate(range(0, len(out), MEMBER)):
        struct.pack_into("<h", out, offset + 58, days[index % len(days)])
    return bytes(out)


class Board(BoardTest):
    def make(self, users=60, seed=7):
        make_board.write_board(self.dir, users=users, seed=seed, relative=True)
        code, _, err = run_pipe(["/1"], self.dir, when=at(0, "09:00:00"))
        self.assertEqual((code, err), (0, b""))

    def copy(self):
        twin = tempfile.mkdtemp(prefix="vossik-e2e-twin-")
        shutil.rmtree(twin)
        shutil.copytree(self.dir, twin, symlinks=True)
        self.addCleanup(shutil.rmtree, twin, True)
        return twin

    def view(self, *args, when=WHEN, env=None):
        code, out, err = run_pipe(list(args), self.dir, when=when, env=env)
        return code, out.decode("utf-8"), err.decode("utf-8")


class RosterReport(Board):
    def setUp(self):
        super().setUp()
        self.make()
        # Days from 0 to 12 (first warning 7, second 2), one who never runs
        # out, one marked for removal.
        roster = bytearray(with_days(self.read("members.dat"), [0, 3, 7, 1, 12, 8, 2, 6, -1, 5, 4, 30]))
        roster[2 * MEMBER + 106] = 1
        self.write("members.dat", bytes(roster))

    def table_rows(self, out):
        lines = out.rstrip("\n").split("\n")
        self.assertEqual(lines[0].split(), ["Member", "User", "Name", "Level", "Days", "Runs", "out", "Drop",
                                            "Since", "Marked"])
        for line in lines:
            self.assertLessEqual(len(line), 79, line)
        rows = []
        for line in lines[1:-1]:
            match = TABLE_ROW.match(line)
            self.assertIsNotNone(match, line)
            rows.append([g or "" for g in match.groups()])
        return rows, lines[-1]

    def test_table_and_csv_hold_the_same_rows_with_the_right_days_and_dates(self):
        code, table, err = self.view("--report")
        self.assertEqual((code, err), (0, ""))
        rows, count = self.table_rows(table)
        code, out, err = self.view("--report", "--csv")
        self.assertEqual((code, err), (0, ""))
        parsed = list(csv.reader(io.StringIO(out, newline="")))
        self.assertEqual(parsed[0], ["member", "user", "name", "level", "days_left", "runs_out", "drop_to",
                                     "member_since", "marked_for_removal"])
        self.assertEqual(len(parsed[1:]), len(rows))
        roster = [make_board.unpack_member(r) for r in make_board.records(self.read("members.dat"), MEMBER)]
        for row, line in zip(parsed[1:], rows):
            # The table cuts long names with an ellipsis; nothing else differs.
            name = line[2]
            self.assertTrue(row[2] == name or (name.endswith("\u2026") and row[2].startswith(name[:-1])), line)
            self.assertEqual(row[:2] + row[3:], line[:2] + line[3:])
            member = roster[int(row[0]) - 1]
            self.assertEqual((row[2], int(row[1]) - 1, int(row[4])),
                             (member["name"], member["user_number"], member["days_left"]))
            days = member["days_left"]
            self.assertEqual(row[5], mdy(days) if days >= 0 else "never")
            self.assertEqual(row[8], "yes" if member["delete_mark"] else "")
        # By days left, those who never run out last, ties by member number.
        keys = [(int(r[4]) < 0, int(r[4]), int(r[0])) for r in parsed[1:]]
        self.assertEqual(keys, sorted(keys))
        expiring = sum(1 for m in roster if 0 <= m["days_left"] <= 7)
        self.assertEqual(count, "%d members, %d expire within 7 days" % (len(roster), expiring))

        for key, column in (("member", 0), ("name", 2), ("level", 3)):
            code, out, _ = self.view("--report", "--csv", "--sort", key)
            sorted_rows = list(csv.reader(io.StringIO(out, newline="")))[1:]
            values = [(r[column].upper() if key == "name" else int(r[column]), int(r[0])) for r in sorted_rows]
            self.assertEqual(values, sorted(values), key)

    def test_expiring_agrees_with_the_next_daily_events(self):
        code, out, _ = self.view("--report", "--csv", "--expiring", "7")
        self.assertEqual(code, 0)
        listed = {int(r[1]): r for r in list(csv.reader(io.StringIO(out, newline="")))[1:]}
        self.assertTrue(listed)
        # The next nine daily events, one a day, on a copy.
        twin = self.copy()
        os.remove(os.path.join(twin, "vossik.log"))
        for day in range(1, 10):
            code, _, err = run_pipe(["-q"], twin, when=at(day))
            self.assertEqual((code, err), (0, b""), day)
        with open(os.path.join(twin, "vossik.log"), encoding="utf-8") as f:
            log = f.read()
        expired, warned = {}, {}
        for date, user in re.findall(r"^(\S+) 04:00 daily membership of member \d+, user (\d+) ", log, re.M):
            expired.setdefault(int(user), date)
        # A member marked for removal leaves with the first removal, whenever
        # his days run out; the report says he is marked.
        marked = {int(user) for user in re.findall(r"daily removed member \d+, user (\d+) .*: marked for removal by an "
                                                   r"earlier run$", log, re.M)}
        self.assertLessEqual({u for u, row in listed.items() if row[8] == "yes"}, marked)
        self.assertTrue(marked)
        listed = {u: row for u, row in listed.items() if row[8] != "yes"}
        for date, user in re.findall(r"^(\S+) 04:00 daily \w+ warning for member \d+, user (\d+) ", log, re.M):
            warned.setdefault(int(user), date)

        def day_of(date):
            return (datetime.date.fromisoformat(date) - TODAY).days

        # Each membership ends at the event the day after it runs out.
        for user, row in listed.items():
            runs_out = datetime.datetime.strptime(row[5], "%m-%d-%Y").date()
            self.assertEqual(expired.get(user), (runs_out + datetime.timedelta(days=1)).isoformat(), row)
        # The members the next seven events warn or expire are the listed
        # ones (and those further out whom they warn: first at 7 days left,
        # second at 2), and every member they expire is listed.
        within_seven = {u for u, d in expired.items() if day_of(d) <= 7}
        warned_seven = {u for u, d in warned.items() if day_of(d) <= 7}
        self.assertLessEqual(within_seven, set(listed))
        self.assertLessEqual(set(listed), within_seven | warned_seven)
        self.assertEqual({u for u, d in expired.items() if day_of(d) <= 8}, set(listed))


class RatioReport(Board):
    def setUp(self):
        super().setUp()
        self.make(users=90, seed=12)
        # Two users of one name in other letter case: the snapshot knows the
        # first only, and the second is measured against his counters.
        users = self.read("bbs/mwork/users.dat")
        first = make_board.unpack_host(users[HOST:2 * HOST])
        twin = make_board.host_record(first["name"].upper(), 10, calls=first["calls"] + 50,
                                      messages=first["messages"] + 7, files_up=3, files_down=40)
        self.write("bbs/mwork/users.dat", users + twin)
        # A record marked by an earlier run leaves with the check's purge.
        roster = bytearray(self.read("members.dat"))
        roster[3 * MEMBER + 106] = 1
        self.write("members.dat", bytes(roster))

    def ratios(self, mode, kind, verify):
        # The range holds membership levels, so that members leave the roster.
        self.write("ratios.cfg", make_board.crlf("Low: 10\nHigh:100\nMode:%s\nRCPM:10\nLCPM:30\nRFR: 5\nLFR: 20\n"
                                                 "Adj: 2\nKind:%s\n%s\n" % (mode, kind, verify)))

    def post_activity(self):
        """Every third user posted, downloaded and called since the snapshot."""
        users = bytearray(self.read("bbs/mwork/users.dat"))
        for index, offset in enumerate(range(0, len(users), HOST)):
            if index % 3 == 0:
                for field, size in ((181, 4), (169, 4), (177, 4), (135, 2)):
                    fmt = "<i" if size == 4 else "<h"
                    (value,) = struct.unpack_from(fmt, users, offset + field)
                    struct.pack_into(fmt, users, offset + field, value + 1 + index % 5)
        self.write("bbs/mwork/users.dat", bytes(users))

    def agree(self, label):
        before = snapshot(self.dir)
        code, table, err = self.view("--report", "ratios")
        self.assertEqual((code, err), (0, ""), label)
        code, out, err = self.view("--report", "ratios", "--csv")
        self.assertEqual(code, 0, label)
        self.assertEqual(snapshot(self.dir), before, label)
        rows = list(csv.reader(io.StringIO(out, newline="")))
        header, rows = rows[0], rows[1:]
        code, dry, _ = self.view("-n", "/5")
        self.assertEqual(code, 0, label)
        dry = dry.split("Dry run: nothing was changed.\n")[1]
        changes = re.findall(r"/5 (raised|lowered) user (\d+) (.*) from level (-?\d+) to (-?\d+) \((.*)\)$", dry,
                             re.M)
        column = {name: i for i, name in enumerate(header)}
        reported = [("raised" if r[column["action"]] == "raise" else "lowered", r[0], r[1], r[2],
                     r[column["new_level"]], r[column["rules"]])
                    for r in rows if r[column["action"]] != "nothing"]
        self.assertEqual(reported, [tuple(c) for c in changes], label)
        summary = re.search(r"^\S+ \S+ /5 summary: ((\d+) users? checked.*)$", dry, re.M)
        self.assertIsNotNone(summary, dry[-2000:])
        self.assertEqual(int(summary.group(2)), len(rows), label)
        # The table ends with the removals in the log's words and the summary.
        removals = re.findall(r"^\S+ \S+ /5 (removed .*)$", dry, re.M)
        lines = table.rstrip("\n").split("\n")
        self.assertEqual(lines[-1], "/5 summary: " + summary.group(1), label)
        self.assertEqual(lines[-1 - len(removals):-1], removals, label)
        return len(changes)

    def test_agrees_with_a_dry_run_of_the_check_in_every_mode(self):
        changed = 0
        for mode, kind in (("M", "FILES"), ("F", "FILES"), ("B", "FILES"), ("B", "KBYTES"), ("X", "FILES")):
            for verify in ("ALL", "VERIFY"):
                label = "%s %s %s" % (mode, kind, verify)
                with self.subTest(label):
                    self.ratios(mode, kind, verify)
                    if os.path.exists(self.path("Ratios.dat")):
                        os.remove(self.path("Ratios.dat"))
                    if verify == "VERIFY":
                        # No snapshot: the check would take it first, and the
                        # report takes it in memory, writing nothing.
                        self.agree(label + ", no snapshot")
                        self.assertFalse(self.exists("Ratios.dat"))
                        twin = self.copy()
                        code, _, err = run_pipe(["/5"], twin, when=WHEN)
                        self.assertEqual((code, err), (0, b""))
                        shutil.copy(os.path.join(twin, "Ratios.dat"), self.path("Ratios.dat"))
                        self.post_activity()
                    changed += self.agree(label)
        self.assertGreater(changed, 20)


class Check(Board):
    def test_the_shipped_examples_and_a_made_board_have_no_warning(self):
        shutil.rmtree(self.dir)
        shutil.copytree(EXAMPLE, self.dir)
        code, out, err = self.view("--check")
        self.assertEqual((code, err), (0, ""), out)
        self.assertNotRegex(out, r": (warning|error): ")
        self.assertRegex(out, r"\n0 errors, 0 warnings, \d+ notes\n$")
        # The example's first ratio check changes no member's level.
        for args in (["/1"], []):
            self.assertEqual(run_pipe(args, self.dir, when=WHEN)[0], 0)
        self.write("ratios.cfg", self.read("ratios.cfg").replace(b"VERIFY", b"ALL"))
        roster = self.read("members.dat")
        code, out, _ = run_pipe(["/5"], self.dir, when=WHEN)
        self.assertEqual(code, 0)
        self.assertRegex(self.read("vossik.log").decode(), r"/5 (raised|lowered) user ")
        self.assertEqual(self.read("members.dat"), roster)

    def test_exit_codes_and_quiet_checks(self):
        self.make()
        code, out, err = self.view("--check")
        self.assertEqual((code, err), (0, ""), out)
        ratios = self.read("ratios.cfg")
        self.write("ratios.cfg", ratios.replace(b"Low: 5", b"Low: 10").replace(b"High:19", b"High:100"))
        code, out, err = self.view("--check")
        self.assertEqual((code, err), (1, ""))
        self.assertIn("ratios.cfg line 1: warning: the range 10 to 100 holds the membership levels 20, 30 and 50 "
                      "of members.cfg: /5 removes from the roster a member whose level it changes", out)
        self.write("members.cfg", self.read("members.cfg").replace(b"\r\n7\r\n", b"\r\nseven\r\n"))
        code, out, err = self.view("--check")
        self.assertEqual(code, 2)
        self.assertIn("members.cfg line 4: error: \"seven\" is no whole number", out)
        self.assertRegex(out, r"\n1 error, 1 warning, \d+ notes?\n$")
        code, out, err = self.view("--check", "-q")
        self.assertEqual((code, out), (2, ""))
        self.assertEqual([line.split(": ")[1] for line in err.splitlines()], ["error", "warning"])


class ReadOnly(Board):
    def test_reports_and_the_check_take_no_lock_and_change_nothing(self):
        self.make()
        os.remove(self.path("vossik.log"))
        before = snapshot(self.dir)
        with open(self.path("members.cfg"), "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
            for args in (["--report"], ["--report", "ratios"], ["--check"], ["-r", "--csv", "--sort", "name"]):
                code, out, err = run_pipe(args, self.dir, when=WHEN, timeout=20)
                self.assertIn(code, (0, 1), args)
                self.assertNotIn(b"Waiting", out + err)
        self.assertEqual(snapshot(self.dir), before)


class StartedByRoot(Board):
    def test_views_read_as_the_owner_of_the_directory(self):
        if os.geteuid() != 0:
            self.skipTest("needs root")
        uid, gid = scratch_user(self)
        self.make()
        for root, dirs, names in os.walk(self.dir):
            for name in dirs + names:
                os.lchown(os.path.join(root, name), uid, gid)
        os.lchown(self.dir, uid, gid)
        # A file of root's among his: a run as he cannot replace it.
        os.lchown(self.path("members.dat"), 0, 0)
        code, out, err = self.view("--check")
        self.assertEqual((code, err), (1, ""), out)
        self.assertRegex(out, r"(?m)^members\.dat: warning: belongs to root, not \S+, who runs this check: ")
        code, out, err = self.view("--report", "--csv")
        self.assertEqual((code, err), (0, ""))
        # What he may not read, the views may not read either.
        os.chmod(self.path("members.dat"), 0o600)
        code, out, err = self.view("--report")
        self.assertEqual((code, out, err), (5, "", "Runtime error 5 at open members.dat.\n"))


class QuietRuns(Board):
    def cron_command(self):
        with open(os.path.join(TOP, "examples", "cron", "vossik")) as f:
            entry = [line for line in f.read().splitlines() if line and line[0].isdigit()][0]
        command = entry.split(None, 6)[6]
        self.assertIn(" -q ", command)
        return command.replace("/srv/bbs/vossik", self.dir).replace("/usr/bin/vossik", os.path.abspath(BINARY))

    def test_the_cron_line_prints_nothing_on_a_quiet_night_and_the_log_has_the_summary(self):
        self.make()
        env = child_environment(None, at(1))
        proc = subprocess.run(["sh", "-c", self.cron_command()], capture_output=True, env=env, timeout=60)
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, b"", b""))
        self.assertRegex(self.read("vossik.log").decode(), r"\n2026-12-23 04:00 daily summary: \d+ counted down")
        # What needs the sysop still reaches standard error, and so his mail.
        os.remove(self.path("members.dat"))
        proc = subprocess.run(["sh", "-c", self.cron_command()], capture_output=True, env=env, timeout=60)
        self.assertEqual((proc.returncode, proc.stdout), (0, b""))
        self.assertIn(b"Invalid Option, \"Members.Dat\" File Not found\n", proc.stderr)
        os.rename(self.path("bbs", "display"), self.path("bbs", "gone"))
        self.write("members.dat", b"")
        code, out, err = run_pipe(["-q", "/1"], self.dir, when=at(2))
        self.assertEqual((code, out), (0, b""))
        self.write("members.dat", with_days(self.read("members.dat"), [7]))
        code, out, err = run_pipe(["--quiet"], self.dir, when=at(3))
        self.assertEqual((code, out), (3, b""))
        self.assertRegex(err, rb"^Runtime error 3 at open bbs[\\/]display[\\/]\d+\.ANS\.\n$")

    def test_jobs_that_need_their_screen_are_refused(self):
        for args, complaint in (
                (["-q", "/3"], b"vossik: no quiet run of /3: the roster editor needs its screen\n"),
                (["/6", "-q"], b"vossik: no quiet run of /6: its questions need the screen\n"),
                (["--quiet", "/7"], b"vossik: no quiet run of /7: its questions need the screen\n"),
                (["-q", "-n"], b"vossik: --quiet and --dry-run do not go together: a dry run is for what it "
                               b"prints\n")):
            self.assertEqual(run_pipe(args, self.dir), (2, b"", complaint), args)


class LineEnds(Board):
    def test_a_members_cfg_line_rewritten_with_a_line_feed_says_so(self):
        self.make()
        # As `sed -i '1s/.*/bbs/'` leaves it: line 1 ends with a line feed alone.
        self.write("members.cfg", self.read("members.cfg").replace(b"bbs\r\n", b"bbs\n", 1))
        code, out, err = run_pipe(["/2"], self.dir, when=WHEN)
        self.assertEqual(code, 106)
        self.assertEqual(err, b"Runtime error 106 at read members.cfg line 5.\n"
                              b"members.cfg line 1 ends with a line feed alone; Vossik reads DOS line ends (CR LF): "
                              b"convert the file with unix2dos\n")
        log = self.read("vossik.log").decode()
        self.assertTrue(log.endswith("/2 run-time error 106 at read members.cfg line 5\n"
                                     "2026-12-22 14:00 /2 members.cfg line 1 ends with a line feed alone; Vossik "
                                     "reads DOS line ends (CR LF): convert the file with unix2dos\n"), log[-300:])
        code, out, err = self.view("--check")
        self.assertEqual(code, 2)
        self.assertIn("members.cfg line 1: warning: ends with a line feed alone", out)


if __name__ == "__main__":
    unittest.main()
