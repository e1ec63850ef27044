"""The Debian package: CPack makes it from the build directory the tests run
in; it holds the program, its manual page, the bash completion, the sysop's
guide and the examples; lintian finds nothing wrong with it; its program is
hardened and, installed (as root, when no vossik is installed yet) or
unpacked, shows the packaged guide with "/?". The completion offers the
parameters and options, and the scheduling examples name the packaged
program."""

import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from e2e_support import SITE_CONFIG
from harness import run_pipe

TOP = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BUILD_DIR = os.environ.get("VOSSIK_BUILD_DIR", "")
CPACK = os.environ.get("VOSSIK_CPACK") or shutil.which("cpack")
PROMPT = b" " * 22 + b"<Q>uit or Any other key to Continue"
PROGRAM = "/usr/bin/vossik"
CONTENTS = [
    "." + PROGRAM,
    "./usr/share/man/man1/vossik.1.gz",
    "./usr/share/bash-completion/completions/vossik",
    "./usr/share/doc/vossik/copyright",
    "./usr/share/doc/vossik/changelog.gz",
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


def build_setting(name):
    """A setting of the build directory's CMake cache, or ""."""
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.rstrip("\n").split("=", 1)[1]
    return ""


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
        self.assertIn("Maintainer: " + build_setting("VOSSIK_PACKAGE_MAINTAINER"), text)
        self.assertIn("libc6", text)
        # The change log's one entry is the package's version.
        version = re.search(r"^Version: (.*)$", text, re.M).group(1)
        root = self.unpacked()
        with gzip.open(os.path.join(root, "usr/share/doc/vossik/changelog.gz"), "rt") as f:
            self.assertEqual(f.readline(), "vossik (%s) unstable; urgency=medium\n" % version)
        with gzip.open(os.path.join(root, "usr/share/man/man1/vossik.1.gz"), "rb") as f, \
                open(os.path.join(TOP, "docs", "vossik.1"), "rb") as source:
            self.assertEqual(f.read(), source.read())

    def unpacked(self):
        root = os.path.join(self.scratch, "unpacked")
        if not os.path.isdir(root):
            self.assertEqual(run(["dpkg-deb", "-x", self.deb, root]).returncode, 0)
        return root

    def test_lintian_finds_no_error_and_no_warning(self):
        if shutil.which("lintian") is None:
            # CI installs every test tool: there the test must run.
            if os.environ.get("CI"):
                self.fail("lintian is not installed (tools/install-deps.sh installs it)")
            self.skipTest("lintian is not installed (tools/install-deps.sh installs it)")
        checked = run(["lintian", "--fail-on", "error,warning", self.deb])
        tags = [line for line in checked.stdout.decode().splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(tags, [])
        self.assertEqual(checked.returncode, 0, (checked.stdout + checked.stderr).decode(errors="replace"))

    def test_packaged_program_is_hardened_and_stripped(self):
        if build_setting("VOSSIK_SANITIZE") == "ON" or build_setting("CMAKE_BUILD_TYPE") == "Debug":
            self.skipTest("a sanitizer or debug build is not hardened")
        if shutil.which("readelf") is None:
            self.skipTest("readelf (binutils) is not installed")
        binary = os.path.join(self.unpacked(), PROGRAM.lstrip("/"))
        dynamic = run(["readelf", "-dW", binary]).stdout.decode()
        self.assertRegex(dynamic, r"\(FLAGS_1\)\s+Flags:.*\bNOW\b.*\bPIE\b")
        self.assertRegex(run(["readelf", "-lW", binary]).stdout.decode(), r"\bGNU_RELRO\b")
        self.assertIn("__stack_chk_fail", run(["readelf", "--dyn-syms", "-W", binary]).stdout.decode())
        sections = run(["readelf", "-SW", binary]).stdout.decode()
        self.assertNotIn(".comment", sections)
        self.assertNotIn(".symtab", sections)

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


class BashCompletion(unittest.TestCase):
    def complete(self, *words):
        """What the completion offers for the last of `words` after vossik."""
        script = ('source "$1"; shift; COMP_WORDS=(vossik "$@"); COMP_CWORD=$#; _vossik; '
                  'printf "%s\\n" "${COMPREPLY[@]}"')
        proc = run(["bash", "--norc", "--noprofile", "-c", script, "bash",
                    os.path.join(TOP, "completion", "vossik")] + list(words))
        self.assertEqual((proc.returncode, proc.stderr), (0, b""))
        return [line for line in proc.stdout.decode().split("\n") if line]

    def test_offers_parameters_and_options_anywhere_and_the_values_of_an_option(self):
        parameters = ["/1", "/2", "/3", "/4", "/5", "/6", "/7", "/\\?", "/H", "/h"]
        options = ["--dry-run", "-n", "--quiet", "-q", "--report", "-r", "--csv", "--sort", "--expiring", "--check",
                   "--help", "-h", "--version", "-V"]
        cases = [
            ("nothing typed", [""], parameters + options),
            ("a slash", ["/"], parameters),
            ("/? typed, offered quoted", ["/?"], ["/\\?"]),
            ("/\\? typed", ["/\\?"], ["/\\?"]),
            ("one dash", ["-"], options),
            ("two dashes", ["--"], [o for o in options if o.startswith("--")]),
            ("a complete option", ["-V"], ["-V"]),
            ("nothing matches", ["x"], []),
            ("after an option", ["-n", ""], parameters + options),
            ("after a parameter: options only", ["/1", ""], options),
            ("after --report", ["--report", ""], ["ratios", "roster"] + options),
            ("after --report ratios", ["--report", "ratios", ""], options),
            ("after --check", ["--check", ""], options),
            ("the keys of --sort", ["-r", "--sort", ""], ["member", "name", "level", "days"]),
            ("a number after --expiring", ["-r", "--expiring", ""], []),
        ]
        for label, words, expected in cases:
            self.assertEqual(self.complete(*words), expected, label)


class SchedulingExamples(unittest.TestCase):
    def read(self, *path):
        with open(os.path.join(TOP, "examples", *path)) as f:
            return f.read()

    def test_examples_run_the_packaged_program(self):
        entries = [line for line in self.read("cron", "vossik").splitlines() if line and line[0].isdigit()]
        self.assertEqual(len(entries), 1)
        # Quiet: cron mails only what needs the sysop.
        self.assertIn("&& %s -q </dev/null" % PROGRAM, entries[0])
        self.assertIn("." + PROGRAM, CONTENTS)
        service = self.read("systemd", "vossik-daily.service")
        for setting in ("Type=oneshot", "ExecStart=" + PROGRAM, "User=", "WorkingDirectory=",
                        "StandardInput=null", "StandardOutput=journal"):
            self.assertRegex(service, r"(?m)^%s" % re.escape(setting))
        timer = self.read("systemd", "vossik-daily.timer")
        self.assertRegex(timer, r"(?m)^OnCalendar=")
        # A run made up at boot could meet the board online.
        self.assertNotRegex(timer, r"(?m)^Persistent=")

    def test_systemd_reads_the_units_without_complaint(self):
        if shutil.which("systemd-analyze") is None:
            self.skipTest("systemd-analyze is not installed")
        units = [os.path.join(TOP, "examples", "systemd", name)
                 for name in ("vossik-daily.service", "vossik-daily.timer")]
        proc = run(["systemd-analyze", "verify", "--man=no"] + units)
        # What a machine without the package or a running systemd lacks is
        # not the units' fault; a line naming a unit file and a line number is.
        complaints = [line for line in proc.stderr.decode().splitlines()
                      if re.search(r"vossik-daily\.\w+:\d+:", line)]
        self.assertEqual(complaints, [])


if __name__ == "__main__":
    unittest.main()
