"""Scratch boards for end-to-end tests."""

import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

import make_board  # noqa: E402

SITE_CONFIG = "bbs\r\nline 2\r\nline 3\r\n7\r\n2\r\nLow: 10\r\nHigh:50\r\nSec: 20\r\nDays:30\r\nDrop:10\r\n"


def snapshot(directory):
    """Every entry below `directory`: its bytes (for files), its size and its
    modification time in nanoseconds."""
    found = {}
    for root, dirs, names in os.walk(directory):
        for name in dirs + names:
            path = os.path.join(root, name)
            info = os.lstat(path)
            data = None
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    data = f.read()
            found[os.path.relpath(path, directory)] = (info.st_mtime_ns, info.st_size, data)
    return found


def scratch_user(test, prefix="vossik-e2e"):
    """A system user made for `test` and removed after it: (uid, gid). The
    test is skipped where none can be made."""
    name = "%s-%d" % (prefix, os.getpid())
    made = subprocess.run(["useradd", "--system", "--user-group", "--no-create-home",
                           "--shell", "/usr/sbin/nologin", name], capture_output=True)
    if made.returncode != 0:
        test.skipTest("cannot add a scratch user: " + made.stderr.decode(errors="replace").strip())
    test.addCleanup(subprocess.run, ["userdel", name], capture_output=True)
    entry = pwd.getpwnam(name)
    return entry.pw_uid, entry.pw_gid


class BoardTest(unittest.TestCase):
    """A test with a fresh scratch directory as the program's current directory."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vossik-e2e-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def write(self, name, data):
        full = self.path(name)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data.encode("cp437") if isinstance(data, str) else data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.exists(self.path(name))

    def files(self):
        found = []
        for root, _, names in os.walk(self.dir):
            for n in names:
                found.append(os.path.relpath(os.path.join(root, n), self.dir))
        return sorted(found)
