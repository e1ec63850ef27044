"""The program's files on real disks, on the built binary: a file system
filled to every point of a run's writes never keeps half a record and the
next run succeeds once there is room; "/1" keeps the roster it replaces;
users.bak or a lock that cannot be had costs a warning, never the day's
work; and a run as root leaves the board's files to the board's user."""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from e2e_support import BoardTest, make_board, scratch_user
from harness import BINARY, FAKETIME_LIBRARY, child_environment, run_pipe

WHEN = "2026-12-22 09:30:00"
MEMBER, HOST = 139, 256
MESSAGES = 181  # the host record's messages counter, signed 32-bit
PAGE = 4096  # how a tmpfs hands out space
STAMP = b"2026-12-22 09:30 "  # how the log's lines of a run at WHEN begin


def snapshot(top, skip=()):
    """Every file below `top` as {relative path: bytes}."""
    found = {}
    for root, _, names in os.walk(top):
        for name in names:
            full = os.path.join(root, name)
            relative = os.path.relpath(full, top)
            if relative not in skip:
                with open(full, "rb") as f:
                    found[relative] = f.read()
    return found


def restore(top, files):
    shutil.rmtree(top, ignore_errors=True)
    for relative, data in files.items():
        full = os.path.join(top, relative)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)


def set_days(roster, days):
    """The roster with the days left of record i set to days[i]."""
    records = make_board.records(roster, MEMBER)
    for index, value in days.items():
        records[index] = records[index][:58] + struct.pack("<h", value) + records[index][60:]
    return b"".join(records)


def daily_board(directory, users=150, seed=11, leaving=8):
    """A board from the board maker whose next daily event has something of
    everything: first and second warnings (one onto notice files already
    there), expiries, and users to enrol who left the roster."""
    make_board.write_board(directory, users=users, seed=seed, relative=True)
    code, _, err = run_pipe(["/1"], directory, when=WHEN)
    assert code == 0, err
    path = os.path.join(directory, "members.dat")
    with open(path, "rb") as f:
        roster = f.read()
    roster = set_days(roster, {0: 7, 1: 2, 2: 0, 3: 0, 4: 7, 5: 2})
    records = make_board.records(roster, MEMBER)
    # The last few members leave the roster, to be enrolled again.
    with open(path, "wb") as f:
        f.write(b"".join(records[:-leaving]))
    first = make_board.unpack_member(records[0])["user_number"] + 1
    for ending in ("ans", "bbs"):
        with open(os.path.join(directory, "bbs", "display", "%d.%s" % (first, ending)), "wb") as f:
            f.write(b"An older notice\r\n")
    lengthen_log(directory)


def lengthen_log(directory):
    """Earlier days' lines in vossik.log, up to just below the end of a page
    of the disk, so that the next run's lines cross into the next one."""
    path = os.path.join(directory, "vossik.log")
    with open(path, "ab") as f:
        while f.tell() % PAGE < PAGE - 200:
            f.write(b"2026-12-21 09:30 daily an earlier day's line\n")


def post_messages(directory):
    """Every host user posted a message since the last ratio check, so that
    the next check examines everyone."""
    path = os.path.join(directory, "bbs", "mwork", "users.dat")
    with open(path, "rb") as f:
        records = make_board.records(f.read(), HOST)
    out = []
    for r in records:
        (messages,) = struct.unpack_from("<i", r, MESSAGES)
        out.append(r[:MESSAGES] + struct.pack("<i", messages + 1) + r[MESSAGES + 4:])
    with open(path, "r+b") as f:
        f.write(b"".join(out))


class FullDisk(BoardTest):
    """Runs on a small tmpfs filled so that only 0, 1, 2, ... pages are free.
    A tmpfs hands out space a page at a time, so every page a run needs is a
    point where one of its writes fails; the fill goes on until the run has
    room for everything."""

    def setUp(self):
        super().setUp()
        # Cleanups run also when setUp skips, and after tearDown.
        self.addCleanup(shutil.rmtree, self.dir, True)
        if os.geteuid() != 0:
            self.skipTest("mounting a small tmpfs needs root: the full-disk runs are not made")
        self.disk = self.path("disk")
        os.mkdir(self.disk)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m,mode=0755", "tmpfs", self.disk],
                                 capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("cannot mount a tmpfs here: " + mounted.stderr.decode(errors="replace").strip())
        self.addCleanup(subprocess.run, ["umount", self.disk], check=False)
        self.site = os.path.join(self.disk, "site")
        self.filler = os.path.join(self.disk, "filler")

    def fill(self, pages):
        """Fills the disk until `pages` pages are free."""
        stat = os.statvfs(self.disk)
        size = (stat.f_bavail - pages) * stat.f_frsize
        self.assertGreaterEqual(size, 0, "the board does not fit the disk")
        with open(self.filler, "wb") as f:
            chunk = b"\0" * (1 << 20)
            while size > 0:
                size -= f.write(chunk[:min(size, len(chunk))])
        self.assertEqual(os.statvfs(self.disk).f_bavail, pages)

    def free(self):
        if os.path.exists(self.filler):
            os.remove(self.filler)

    def run_on_disk(self, files, args, stdin, pages=None):
        self.free()
        restore(self.site, files)
        if pages is not None:
            self.fill(pages)
        code, _, err = run_pipe(args, self.site, stdin=stdin, when=WHEN)
        return code, err, snapshot(self.site)

    def assert_whole(self, label, before, clean, got, whole):
        """Every file is as it was or as a run with room left it, record by
        record; the files in `whole` are one or the other entirely."""
        members = set()
        for state in (before, clean):
            for name in ("members.dat", "members.bak"):
                members.update(make_board.records(state.get(name, b""), MEMBER))
        for name, data in sorted(got.items()):
            was, then = before.get(name), clean.get(name)
            where = "%s: %s" % (label, name)
            # The undo records are the run's own, new with it (test_undo
            # checks what a run cut short leaves there).
            if name.startswith("undo/"):
                continue
            self.assertFalse(name.endswith(".tmp"), where)
            if name in whole:
                self.assertIn(data, (was, then), where)
            elif name in ("members.dat", "members.bak"):
                self.assertEqual(len(data) % MEMBER, 0, where)
                for record in make_board.records(data, MEMBER):
                    self.assertIn(record, members, where)
            elif name == "Ratios.dat":
                self.assertIn(data, (was, then), where)
            elif name == "bbs/mwork/users.dat":
                self.assertEqual(len(data), len(was), where)
                pairs = zip(make_board.records(data, HOST), make_board.records(was, HOST),
                            make_board.records(then, HOST))
                for index, (record, old, new) in enumerate(pairs):
                    self.assertIn(record, (old, new), "%s record %d" % (where, index))
            elif name == "users.bak":
                self.assertIn(data, (was, before["bbs/mwork/users.dat"]), where)
            elif name == "vossik.log":
                self.assertTrue(data.startswith(was or b""), where)
                added = data[len(was or b""):]
                self.assertTrue(added == b"" or added.endswith(b"\n"), where)
                for line in added.split(b"\n")[:-1]:
                    self.assertTrue(line.startswith(STAMP), "%s: %r" % (where, line))
            elif name.startswith("bbs/display/"):
                # A notice file the run made but could not write is left empty.
                self.assertIn(data, (was, then) if was is not None else (b"", then), where)
            else:
                self.assertEqual(data, was, where)
        for name in before:
            self.assertIn(name, got, "%s: %s is gone" % (label, name))

    def fill_every_point(self, before, args, stdin=b"", whole=(), settled=()):
        """Returns the state a run with room leaves, after checking every
        point at which it can run out of room. The files in `settled` are,
        after a failed run and one with room, as one run with room makes
        them."""
        code, err, clean = self.run_on_disk(before, args, stdin)
        self.assertEqual((code, err), (0, b""))
        self.assertEqual(os.statvfs(self.disk).f_frsize, PAGE)
        # Some point of the fill falls inside a line of the log.
        self.assertLess(len(before["vossik.log"]) // PAGE, len(clean["vossik.log"]) // PAGE)
        failed = 0
        for pages in range(0, 400):
            label = "%s with %d pages free" % (" ".join(args) or "daily", pages)
            code, err, got = self.run_on_disk(before, args, stdin, pages)
            self.assertIn(code, (0, 101), "%s: %r" % (label, err))
            if code == 101:
                self.assertIn(b"Runtime error 101 at ", err, label)
            self.assert_whole(label, before, clean, got, whole)
            if code == 0 and err == b"":
                break
            failed += 1
            # Once there is room, the next run succeeds.
            self.free()
            code, err, again = self.run_on_disk(got, args, stdin)
            self.assertEqual((code, err), (0, b""), label + ", then with room")
            for name in ("members.dat", "members.bak"):
                self.assertEqual(len(again.get(name, b"")) % MEMBER, 0, label)
            for name in settled:
                self.assertEqual(again[name], clean[name], label + ", then with room")
        else:
            self.fail("never had room enough")
        self.assertGreater(failed, 3, "the disk was never full at a write")
        return clean

    def test_create_roster_over_an_old_one(self):
        prep = self.path("prep")
        daily_board(prep)
        with open(os.path.join(prep, "members.bak"), "wb") as f:
            f.write(make_board.member_record(0, "An Older Backup", 5))
        before = snapshot(prep)
        clean = self.fill_every_point(before, ["/1"], whole=("members.dat", "members.bak"),
                                      settled=("members.dat",))
        self.assertEqual(clean["members.bak"], before["members.dat"])

    def test_daily_event(self):
        prep = self.path("prep")
        daily_board(prep)
        before = snapshot(prep)
        clean = self.fill_every_point(before, [])
        self.assertIn("users.bak", clean)
        # The enrolment appends across a page, so that some point of the
        # fill falls inside a record.
        enrolled = clean["vossik.log"][len(before["vossik.log"]):].count(b" daily enrolled ")
        packed = len(clean["members.dat"]) - enrolled * MEMBER
        self.assertLess(packed // PAGE, len(clean["members.dat"]) // PAGE)

    def test_ratio_check_with_verify(self):
        prep = self.path("prep")
        make_board.write_board(prep, users=90, seed=12, relative=True)
        for args in (["/1"], ["/5"]):
            code, _, err = run_pipe(args, prep, when=WHEN)
            self.assertEqual(code, 0, err)
        with open(os.path.join(prep, "ratios.cfg"), "rb") as f:
            self.assertIn(b"VERIFY", f.read())
        post_messages(prep)
        # Users who joined since the last check make the new snapshot pages
        # larger than the old one, more than the run frees before it, so
        # that it cannot be written into the old one's room.
        with open(os.path.join(prep, "bbs", "mwork", "users.dat"), "ab") as f:
            for number in range(300):
                f.write(make_board.host_record("Newcomer %d" % number, 20, calls=number))
        lengthen_log(prep)
        before = snapshot(prep)
        clean = self.fill_every_point(before, ["/5"], whole=("Ratios.dat",), settled=("Ratios.dat",))
        self.assertGreater(len(clean["Ratios.dat"]) // PAGE, len(before["Ratios.dat"]) // PAGE + 3)
        self.assertNotEqual(clean["bbs/mwork/users.dat"], before["bbs/mwork/users.dat"])


class WithoutExtras(BoardTest):
    """The daily event without users.bak, or on a file system that has no
    locks, does what it does otherwise and warns once."""

    def day_as_usual(self, env=None, spoil=lambda directory: None):
        usual = self.path("usual")
        daily_board(usual)
        board = self.path("board")
        daily_board(board)
        spoil(board)
        code, _, err = run_pipe([], usual, when=WHEN)
        self.assertEqual((code, err), (0, b""))
        code, _, err = run_pipe([], board, when=WHEN, env=env)
        self.assertEqual(code, 0, err)
        got, want = snapshot(board, {"vossik.log"}), snapshot(usual, {"vossik.log"})
        for name in sorted(set(got) | set(want)):
            # Each run's undo record names its own board's users.dat.
            if name != "users.bak" and not name.startswith("undo/"):
                self.assertEqual(got.get(name), want.get(name), name)
        with open(os.path.join(board, "vossik.log"), "rb") as f:
            log = f.read().decode("utf-8").splitlines()
        with open(os.path.join(usual, "vossik.log"), "rb") as f:
            usual_log = f.read().decode("utf-8").splitlines()
        warnings = [line for line in log if " warning: " in line]
        self.assertEqual(len(warnings), 1, log)
        self.assertEqual([line for line in log if line not in warnings], usual_log)
        self.assertEqual(err, b"Vossik: warning: " + warnings[0].split(" warning: ", 1)[1].encode() + b"\n")
        return err, got

    def test_users_bak_that_is_a_directory(self):
        err, got = self.day_as_usual(spoil=lambda board: os.makedirs(os.path.join(board, "users.bak", "x")))
        self.assertEqual(err, b"Vossik: warning: users.bak not made, the run goes on without it: "
                              b"Runtime error 5 at copy bbs/mwork/users.dat to users.bak.\n")

    def test_a_file_system_without_locks(self):
        # No file system at hand refuses locks, so the C library's flock is
        # made to answer as NFS without a lock manager does.
        compiler = shutil.which("cc") or shutil.which("gcc")
        if compiler is None:
            self.skipTest("no C compiler to build the flock that refuses")
        source = self.path("nolock.c")
        with open(source, "w") as f:
            f.write("#include <errno.h>\nint flock(int fd, int op) { (void)fd; (void)op; errno = ENOLCK; "
                    "return -1; }\n")
        library = self.path("nolock.so")
        subprocess.run([compiler, "-shared", "-fPIC", "-o", library, source], check=True)
        err, _ = self.day_as_usual(env={"LD_PRELOAD": FAKETIME_LIBRARY + ":" + library})
        self.assertEqual(err, b"Vossik: warning: members.cfg cannot be locked on this file system, "
                              b"the run goes on unlocked\n")


class Owners(BoardTest):
    """A board owned by its own user, run by root and then by that user."""

    def setUp(self):
        super().setUp()
        self.addCleanup(shutil.rmtree, self.dir, True)
        if os.geteuid() != 0:
            self.skipTest("needs root: a run as root in a board owned by another user")
        self.uid, self.gid = scratch_user(self)
        # The board's user must reach the board and the program.
        os.chmod(self.dir, 0o755)
        programs = tempfile.mkdtemp(prefix="vossik-e2e-bin-")
        self.addCleanup(shutil.rmtree, programs, True)
        os.chmod(programs, 0o755)
        self.binary = os.path.join(programs, "vossik")
        shutil.copy(BINARY, self.binary)
        os.chmod(self.binary, 0o755)

    def run_as(self, args, stdin=b"", board_user=False):
        extra = dict(user=self.uid, group=self.gid, extra_groups=[]) if board_user else {}
        proc = subprocess.run([self.binary] + args, cwd=self.dir, input=stdin, capture_output=True,
                              env=child_environment(None, WHEN), timeout=60, **extra)
        return proc.returncode, proc.stderr

    def give_to_board_user(self):
        for root, dirs, files in os.walk(self.dir):
            for name in [root] + [os.path.join(root, n) for n in dirs + files]:
                os.chown(name, self.uid, self.gid)

    def not_the_board_users(self):
        found = []
        for root, dirs, files in os.walk(self.dir):
            for name in [root] + [os.path.join(root, n) for n in dirs + files]:
                info = os.lstat(name)
                if (info.st_uid, info.st_gid) != (self.uid, self.gid):
                    found.append(os.path.relpath(name, self.dir))
        return found

    # Every command, with the keys that make "/6" and "/7" change the users.
    COMMANDS = [([], b""), (["/2"], b""), (["/4"], b""), (["/5"], b""), (["/6"], b"y10\r20\ryn"),
                (["/7"], b"y"), (["/3"], b"Q"), (["/1"], b"")]

    def test_a_run_as_root_leaves_every_file_to_the_boards_user(self):
        daily_board(self.dir)
        self.give_to_board_user()
        made = set(os.listdir(self.dir)) | set(os.listdir(self.path("bbs", "display")))
        for args, keys in self.COMMANDS:
            self.assertEqual(self.run_as(args, keys), (0, b""), args)
            if args == ["/5"]:
                post_messages(self.dir)
        self.assertEqual(self.run_as(["/5"]), (0, b""))
        new = (set(os.listdir(self.dir)) | set(os.listdir(self.path("bbs", "display")))) - made
        for name in ("members.bak", "users.bak", "Ratios.dat"):
            self.assertIn(name, new)
        self.assertTrue(any(name.endswith((".ANS", ".ans")) for name in new), new)
        self.assertEqual(self.not_the_board_users(), [])

        for args, keys in self.COMMANDS:
            self.assertEqual(self.run_as(args, keys, board_user=True), (0, b""), args)
        self.assertEqual(self.not_the_board_users(), [])

    def test_users_bak_left_by_root_is_replaced_by_the_boards_user(self):
        daily_board(self.dir)
        self.give_to_board_user()
        self.write("users.bak", b"root's copy")
        os.chmod(self.path("users.bak"), 0o644)
        users = self.read("bbs/mwork/users.dat")
        self.assertEqual(self.run_as([], board_user=True), (0, b""))
        self.assertEqual(self.read("users.bak"), users)
        self.assertNotEqual(self.read("bbs/mwork/users.dat"), users)
        self.assertEqual(self.not_the_board_users(), [])


if __name__ == "__main__":
    unittest.main()
