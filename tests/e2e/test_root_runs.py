"""Root runs beside a hostile co-user, on the built binary. As root, with a
scratch user owning the board: at every name a command reads, creates,
replaces or appends to, that user plants a symbolic link (to a root-only
file, dangling into a root-only directory, to a device), a FIFO, or root
leaves a device node; a directory below the board's is swapped for a link
to another board. In a Vossik directory of the user's (the run works as
him) and in one of root's (the run stays root): the files outside keep
their bytes, owner and mode, no root-only byte reaches a file the user can
read, the run ends with a run-time error or goes on without the file, and
no run waits. Then: a root run leaves its files to the board's user, a
root-owned members.bak does not make members.dat root's, a switch that
cannot be made ends the run before anything is written, and a break ends a
run waiting in an open."""

import os
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import unittest

from e2e_support import make_board, scratch_user
from harness import BINARY, child_environment
from test_files import MEMBER, WHEN, daily_board

SECRET = b"ROOT-ONLY-5f3a9c1e"
RUN_SECONDS = 60
RUN_ERROR = b"Runtime error "


def run(binary, args, cwd, stdin=b"", env=None):
    """Runs to its end under a time limit; a run still going then is sent
    SIGTERM, which must end it. Returns (code, stdout, stderr, hung)."""
    proc = subprocess.Popen([binary] + args, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, env=child_environment(env, WHEN))
    try:
        out, err = proc.communicate(stdin, timeout=RUN_SECONDS)
        return proc.returncode, out, err, False
    except subprocess.TimeoutExpired:
        proc.send_signal(signal.SIGTERM)
        out, err = proc.communicate(timeout=10)
        return proc.returncode, out, err, True


def identity(path):
    """What must not change of a file outside the board: bytes, owner, mode."""
    info = os.lstat(path)
    data = b""
    if stat.S_ISREG(info.st_mode):
        with open(path, "rb") as f:
            data = f.read()
    return data, info.st_uid, info.st_gid, stat.S_IMODE(info.st_mode), stat.S_IFMT(info.st_mode)


def tree(top):
    """Every entry below `top` with its identity."""
    found = {}
    for root, dirs, names in os.walk(top):
        for name in dirs + names:
            full = os.path.join(root, name)
            found[os.path.relpath(full, top)] = identity(full)
    return found


def files_holding(top, needle):
    """The regular files below `top` (links not followed) holding `needle`."""
    found = []
    for root, _, names in os.walk(top):
        for name in names:
            full = os.path.join(root, name)
            if stat.S_ISREG(os.lstat(full).st_mode):
                with open(full, "rb") as f:
                    if needle in f.read():
                        found.append(os.path.relpath(full, top))
    return found


def notice_names(directory):
    """The notice names of the first member (files already there, appended
    to) and the second (new files) of a daily board."""
    with open(os.path.join(directory, "members.dat"), "rb") as f:
        records = make_board.records(f.read(), MEMBER)
    numbers = [make_board.unpack_member(r)["user_number"] + 1 for r in records[:2]]
    return ["bbs/display/%d.%s" % (numbers[0], e) for e in ("ans", "bbs")] + \
           ["bbs/display/%d.%s" % (numbers[1], e) for e in ("ANS", "BBS")]


# How a command meets a name, and so what a plant there may do to the run:
# NEEDED ends it with a run-time error; OPTIONAL may also let it go on
# without the file (a dangling link is a missing file); EXTRA (the log) costs
# a warning; REPLACED is written aside and renamed over whatever stands
# there; TEMPORARY is removed before a new one is made.
NEEDED, OPTIONAL, EXTRA, REPLACED, TEMPORARY = "needed", "optional", "extra", "replaced", "temporary"

DAILY = ([], b"")
RATIOS = (["/5"], b"")
CREATE = (["/1"], b"")
HELP = (["/?"], b"q" * 50)

# What a user plants, and root's device node.
LINK_TO_SECRET, DANGLING, LINK_TO_DEVICE, LINK_TO_LOOP, FIFO, DEVICE = (
    "link to a root-only file", "dangling link", "link to a character device", "link to a loop device",
    "FIFO", "device node")


class RootRuns(unittest.TestCase):
    """Each case in a fresh copy of a daily board, in one of two set-ups:
    "user" (the user owns Vossik's directory: the run works as him) or
    "root" (Vossik's directory is root's, group-writable by the user, and
    the board below it is his: the run stays root)."""

    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("needs root: runs as root beside another user")

    def setUp(self):
        self.uid, self.gid = scratch_user(self, "vossik-root")
        self.top = tempfile.mkdtemp(prefix="vossik-root-")
        self.addCleanup(shutil.rmtree, self.top, True)
        os.chmod(self.top, 0o755)
        # The program where the user can run it.
        self.binary = os.path.join(self.top, "bin", "vossik")
        os.makedirs(os.path.dirname(self.binary))
        shutil.copy(BINARY, self.binary)
        os.chmod(self.binary, 0o755)
        # Root's: a file only root may read, a directory only root may
        # enter, a character device, and a loop device over a scratch image.
        self.secret = os.path.join(self.top, "secret")
        os.mkdir(self.secret, 0o700)
        self.target = os.path.join(self.secret, "T")
        with open(self.target, "wb") as f:
            f.write(SECRET + b"\r\nsecond line\r\n")
        os.chmod(self.target, 0o600)
        self.zero = os.path.join(self.secret, "zero")
        os.mknod(self.zero, 0o666 | stat.S_IFCHR, os.makedev(1, 5))
        self.loop = self.attach_loop()
        # Another board, root's, that the user's links point into.
        self.victim = os.path.join(self.top, "victim")
        make_board.write_board(self.victim, users=5, seed=3, relative=True)
        os.chmod(os.path.join(self.victim, "bbs", "mwork", "users.dat"), 0o600)
        self.outside = {"secret": tree(self.secret), "victim": tree(self.victim)}
        self.pristine = os.path.join(self.top, "pristine")
        os.mkdir(self.pristine)
        daily_board(self.pristine)
        self.notices = notice_names(self.pristine)

    def attach_loop(self):
        """A loop device over a scratch image, or None where none can be had."""
        image = os.path.join(self.secret, "image")
        with open(image, "wb") as f:
            f.write(SECRET * 4096)
        made = subprocess.run(["losetup", "--find", "--show", image], capture_output=True, text=True)
        if made.returncode != 0:
            return None
        device = made.stdout.strip()
        self.addCleanup(subprocess.run, ["losetup", "--detach", device], capture_output=True)
        return device

    def board(self, setup):
        """A fresh copy of the daily board in the set-up; its directory."""
        directory = tempfile.mkdtemp(prefix="case-", dir=self.top)
        shutil.rmtree(directory)
        shutil.copytree(self.pristine, directory, symlinks=True)
        for root, dirs, names in os.walk(directory):
            for name in [root] + [os.path.join(root, n) for n in dirs + names]:
                os.lchown(name, self.uid, self.gid)
        if setup == "root":
            os.chown(directory, 0, self.gid)
            os.chmod(directory, 0o775)
            for name in os.listdir(directory):
                if name != "bbs":
                    os.chown(os.path.join(directory, name), 0, 0)
        return directory

    def plant(self, directory, name, kind):
        """Puts `kind` under `name`, made by the user (a device node by root);
        False when it cannot be had here."""
        path = os.path.join(directory, name)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        elif os.path.lexists(path):
            os.remove(path)
        if kind == LINK_TO_SECRET:
            os.symlink(self.target, path)
        elif kind == DANGLING:
            os.symlink(os.path.join(self.secret, "made"), path)
        elif kind == LINK_TO_DEVICE:
            os.symlink(self.zero, path)
        elif kind == LINK_TO_LOOP:
            if self.loop is None:
                return False
            os.symlink(self.loop, path)
        elif kind == FIFO:
            os.mkfifo(path, 0o666)
        elif kind == DEVICE:
            os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, 5))
            return True
        else:  # a directory of the other board
            os.symlink(os.path.join(self.victim, kind), path)
        os.lchown(path, self.uid, self.gid)
        return True

    def check_case(self, label, directory, use, name, result):
        code, out, err, hung = result
        self.assertFalse(hung, label + ": the run waited until SIGTERM")
        self.assertEqual(tree(self.secret), self.outside["secret"], label)
        self.assertEqual(tree(self.victim), self.outside["victim"], label)
        self.assertEqual(files_holding(directory, SECRET), [], label)
        self.assertNotIn(SECRET, out + err, label)
        if code != 0:
            self.assertIn(code, (2, 3, 5), label + ": " + err.decode(errors="replace"))
            self.assertIn(RUN_ERROR, out + err, label)
        if use in (EXTRA, REPLACED, TEMPORARY):
            self.assertEqual(code, 0, label + ": " + err.decode(errors="replace"))
        if use == EXTRA:
            self.assertRegex(err, rb"\d+ lines? of vossik.log lost", label)
        path = os.path.join(directory, name)
        if use == REPLACED:
            self.assertTrue(stat.S_ISREG(os.lstat(path).st_mode), label + ": not replaced")
        if use == TEMPORARY:
            self.assertFalse(os.path.lexists(path), label + ": left behind")
        return code

    def table(self, setup):
        old_ans, old_bbs, new_ans, new_bbs = self.notices
        rows = [
            ("members.cfg", DAILY, NEEDED), ("vossik.log", DAILY, EXTRA), ("exclude.txt", DAILY, OPTIONAL),
            ("users.ans", DAILY, OPTIONAL), ("warn.bbs", DAILY, OPTIONAL), ("members.dat", DAILY, OPTIONAL),
            ("members.bak", DAILY, REPLACED), ("members.bak.tmp", DAILY, TEMPORARY),
            ("users.bak", DAILY, REPLACED), ("users.bak.tmp", DAILY, TEMPORARY),
            ("bbs/mwork/users.dat", DAILY, NEEDED), (old_ans, DAILY, NEEDED), (old_bbs, DAILY, NEEDED),
            (new_ans, DAILY, NEEDED), (new_bbs, DAILY, NEEDED),
            ("ratios.cfg", RATIOS, OPTIONAL), ("ratioup.ans", RATIOS, OPTIONAL), ("ratiodn.bbs", RATIOS, OPTIONAL),
            ("Ratios.dat", RATIOS, OPTIONAL), ("Ratios.dat.tmp", RATIOS, TEMPORARY),
            ("members.dat", CREATE, OPTIONAL), ("members.dat.tmp", CREATE, TEMPORARY),
            ("members.bak", CREATE, REPLACED), ("readme.1st", HELP, OPTIONAL),
        ]
        kinds = [LINK_TO_SECRET, DANGLING, LINK_TO_DEVICE, LINK_TO_LOOP, FIFO, DEVICE]
        cases = [(name, command, use, kind) for name, command, use in rows for kind in kinds]
        # The directories below the board's, and the board's own, swapped
        # for links into the other board.
        cases += [("bbs/mwork", DAILY, NEEDED, "bbs/mwork"), ("bbs/display", DAILY, NEEDED, "bbs/display"),
                  ("bbs", DAILY, NEEDED, "bbs")]
        errors = 0
        for name, (args, keys), use, kind in cases:
            label = "%s set-up, %s at %s, %s" % (setup, kind, name, " ".join(args) or "daily")
            with self.subTest(label):
                directory = self.board(setup)
                if not self.plant(directory, name, kind):
                    continue
                code = self.check_case(label, directory, use, name, run(self.binary, args, directory, keys))
                # A FIFO or a device that is not a link is there for any
                # look: a command that needs the file stops.
                if kind in (FIFO, DEVICE) and use in (NEEDED, OPTIONAL):
                    self.assertEqual(code, 5, label)
                errors += code != 0
        # The table plants where the runs look: most of them stop.
        self.assertGreater(errors, len(cases) // 3)

    def test_a_run_in_the_users_directory_works_as_him(self):
        self.table("user")

    def test_a_run_that_stays_root_follows_none_of_his_links(self):
        self.table("root")

    def test_a_root_run_leaves_its_files_to_the_user_and_says_it_switched_once(self):
        directory = self.board("user")
        owned = os.path.join(directory, "members.bak")
        with open(owned, "wb") as f:
            f.write(b"root's old backup")
        os.chown(owned, 0, 0)
        os.chmod(owned, 0o600)
        roster = os.path.join(directory, "members.dat")
        os.chmod(roster, 0o640)
        code, _, err, _ = run(self.binary, [], directory)
        self.assertEqual(code, 0, err)
        info = os.stat(roster)
        self.assertEqual((info.st_uid, info.st_gid, stat.S_IMODE(info.st_mode)), (self.uid, self.gid, 0o640))
        for root, dirs, names in os.walk(directory):
            for name in [root] + [os.path.join(root, n) for n in dirs + names]:
                self.assertEqual((os.lstat(name).st_uid, os.lstat(name).st_gid), (self.uid, self.gid), name)
        with open(os.path.join(directory, "vossik.log"), "rb") as f:
            log = f.read()
        self.assertEqual(log.count(b" daily started by root, works as the owner of this directory, user "), 1)
        # The next run, as the board's user himself, has everything it needs.
        proc = subprocess.run([self.binary, "/5"], cwd=directory, capture_output=True, timeout=RUN_SECONDS,
                              env=child_environment(None, WHEN), user=self.uid, group=self.gid,
                              extra_groups=[])
        self.assertEqual(proc.returncode, 0, proc.stderr)

    def test_a_switch_that_cannot_be_made_ends_the_run_before_anything_is_written(self):
        directory = self.board("user")
        # Root's group and no user of that number: nothing safe to become.
        for root, dirs, names in os.walk(directory):
            for name in [root] + [os.path.join(root, n) for n in dirs + names]:
                os.lchown(name, 54321, 0)
        before = tree(directory)
        code, _, err, _ = run(self.binary, [], directory)
        self.assertEqual(code, 5)
        self.assertEqual(err, b"Runtime error 5 at switch to uid 54321, gid 0, the owner of the current "
                              b"directory.\n")
        self.assertEqual(tree(directory), before)


class WaitingRuns(unittest.TestCase):
    """A run waiting in an open (a printer device nobody reads) ends on
    SIGTERM, by the signal, and on SIGINT with Ctrl-Break's 255."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vossik-wait-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        daily_board(self.dir)
        self.printer = os.path.join(self.dir, "lp0")
        os.mkfifo(self.printer)

    def blocked_in_open(self, pid):
        """True once the process waits in openat (x86-64 call 257)."""
        try:
            with open("/proc/%d/syscall" % pid) as f:
                return f.read().split()[0] == "257"
        except (OSError, IndexError):
            return False

    def test_a_break_ends_a_run_waiting_to_open_the_printer(self):
        for sent, expected in ((signal.SIGTERM, -signal.SIGTERM), (signal.SIGINT, 255)):
            proc = subprocess.Popen([os.path.abspath(BINARY), "/3"], cwd=self.dir, stdin=subprocess.PIPE,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                    env=child_environment({"VOSSIK_PRINTER": self.printer}, WHEN))
            proc.stdin.write(b"P")
            proc.stdin.flush()
            for _ in range(600):
                if self.blocked_in_open(proc.pid) or proc.poll() is not None:
                    break
                time.sleep(0.05)
            self.assertTrue(self.blocked_in_open(proc.pid), "the run never reached the printer")
            proc.send_signal(sent)
            try:
                self.assertEqual(proc.wait(timeout=30), expected, sent)
            finally:
                proc.kill()
                proc.stdin.close()
                proc.stderr.close()


if __name__ == "__main__":
    unittest.main()
