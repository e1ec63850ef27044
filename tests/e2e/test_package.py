"""The Debian package: CPack makes it from the build directory the tests run
in; it holds the program, its manual page, the sysop's guide and the
examples; and its program, installed (as root, when no vossik is installed
yet) or unpacked, shows the packaged guide with "/?"."""

import os
import shutil
import subprocess
import tempfile
import unittest

from e2e_support import SITE_CONFIG
from harness import run_pipe

BUILD_DIR = os.environ.get("VOSSIK_BUILD_DIR", "")
CPACK = os.environ.get("VOSSIK_CPACK") or shutil.which("cpack")
PROMPT = b" " * 22 + b"<Q>uit or Any other key to Continue"
CONTENTS = [
    "./usr/bin/vossik",
    "./usr/share/man/man1/vossik.1",
    "./usr/share/doc/vossik/readme.1st",
    "./usr/share/doc/vossik/examples/members.cfg",
    "./usr/share/doc/vossik/examples/ratios.cfg",
    "./usr/share/doc/vossik/examples/exclude.txt",
    "./usr/share/doc/vossik/examples/cron/vossik",
    "./usr/share/doc/vossik/examples/systemd/vossik-daily.service",
    "./usr/share/doc/vossik/examples/systemd/vossik-daily.timer",
]


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, timeout=300, **kwargs)


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        config = os.path.join(BUILD_DIR, "CPackConfig.cmake")
        if not BUILD_DIR or not os.path.exists(config):
            raise unittest.SkipTest("VOSSIK_BUILD_DIR names no configured build directory")
        if CPACK is None or shutil.which("dpkg-deb") is None:
            raise unittest.SkipTest("cpack or dpkg-deb is not installed")
        cls.scratch = tempfile.mkdtemp(prefix="vossik-package-")
        # The build directory's own configuration and binary, packed into a
        # scratch directory: no second configure or build.
        made = run([CPACK, "--config", config, "-G", "DEB", "-B", cls.scratch])
        if made.returncode != 0:
            shutil.rmtree(cls.scratch, ignore_errors=True)
            raise AssertionError("cpack failed:\n" + (made.stdout + made.stderr).decode(errors="replace"))
        debs = [name for name in os.listdir(cls.scratch) if name.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb = os.path.join(cls.scratch, debs[0])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_package_holds_the_program_its_manual_the_guide_and_the_examples(self):
        listing = run(["dpkg-deb", "-c", self.deb])
        self.assertEqual(listing.returncode, 0)
        paths = {line.split()[-1] for line in listing.stdout.decode().splitlines()}
        for path in CONTENTS:
            self.assertIn(path, paths)
        fields = run(["dpkg-deb", "-f", self.deb, "Package", "Version", "Maintainer", "Depends"])
        text = fields.stdout.decode()
        self.assertIn("Package: vossik", text)
        self.assertIn("Maintainer: ", text)
        self.assertIn("libc6", text)

    def test_packaged_program_shows_the_packaged_guide(self):
        # Installing is tried only where it cannot disturb an existing vossik.
        install = (os.geteuid() == 0 and shutil.which("dpkg") is not None and not os.path.exists("/usr/bin/vossik")
                   and run(["dpkg-query", "-W", "vossik"]).returncode != 0)
        root = os.path.join(self.scratch, "root")
        if install:
            installed = run(["dpkg", "-i", self.deb])
            self.assertEqual(installed.returncode, 0, installed.stderr.decode(errors="replace"))
            root = "/"
        else:
            self.assertEqual(run(["dpkg-deb", "-x", self.deb, root]).returncode, 0)
        try:
            binary = os.path.join(root, "usr", "bin", "vossik")
            board = os.path.join(self.scratch, "board")
            os.makedirs(board)
            with open(os.path.join(board, "members.cfg"), "wb") as f:
                f.write(SITE_CONFIG.encode())
            guide = os.path.join(root, "usr", "share", "doc", "vossik", "readme.1st")
            shutil.copy(guide, os.path.join(board, "readme.1st"))
            code, out, err = run_pipe(["/?"], board, stdin=b"q", binary=binary)
            self.assertEqual((code, err), (0, b""))
            with open(guide, "rb") as f:
                first_line = f.read().split(b"\r\n", 1)[0]
            lines = out.split(b"\n")
            self.assertEqual(lines[0], first_line)
            self.assertIn(PROMPT, lines)
        finally:
            if install:
                removed = run(["dpkg", "-r", "vossik"])
                self.assertEqual(removed.returncode, 0, removed.stderr.decode(errors="replace"))


if __name__ == "__main__":
    unittest.main()
