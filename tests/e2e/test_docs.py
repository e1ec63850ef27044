"""The documentation, checked rather than trusted: the README's "Try it"
commands run on a scratch board with the built binary; readme.1st is DOS
text laid out in the pager's pages of 20 lines and the pager shows it; the
manual page renders without warnings; all three name every run-time error."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from e2e_support import SITE_CONFIG, BoardTest
from harness import BINARY, child_environment, run_pipe

TOP = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
README = os.path.join(TOP, "README.md")
GUIDE = os.path.join(TOP, "readme.1st")
MANUAL = os.path.join(TOP, "docs", "vossik.1")

PAGE_LINES = 20
PROMPT = " " * 22 + "<Q>uit or Any other key to Continue"
# Where the README's commands find the program; the test puts the binary
# under test there instead.
README_BINARY_DIR = "$PWD/build:"
RUN_TIME_ERRORS = [2, 3, 5, 100, 101, 103, 106, 200, 203, 255]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def try_it_script(readme_text):
    """The sh blocks of the README's "Try it" section, in order."""
    section = readme_text.split("\n## Try it\n", 1)[1].split("\n## ", 1)[0]
    return "\n".join(re.findall(r"^```sh\n(.*?)^```$", section, re.S | re.M))


def guide_lines():
    return read(GUIDE).split(b"\r\n")[:-1]


class ReadmeTryIt(unittest.TestCase):
    def test_readme_starts_with_the_two_set_up_commands(self):
        first = read(README).decode().split("\n")[:6]
        self.assertEqual(first[0], "# Vossik")
        self.assertEqual(first[2], "```sh")
        self.assertTrue(first[3].startswith("tools/demo.sh "), first[3])
        self.assertTrue(first[4].startswith("tools/check.sh "), first[4])
        self.assertEqual(first[5], "```")

    def test_try_it_commands_run_on_a_scratch_board(self):
        script = try_it_script(read(README).decode())
        self.assertIn("vossik /1", script)
        self.assertIn(README_BINARY_DIR, script)
        binary_dir = os.path.dirname(os.path.abspath(BINARY))
        self.assertEqual(os.path.basename(os.path.abspath(BINARY)), "vossik")
        script = script.replace(README_BINARY_DIR, binary_dir + ":")
        scratch = tempfile.mkdtemp(prefix="vossik-readme-")
        try:
            env = child_environment({"TMPDIR": scratch})
            proc = subprocess.run(["bash", "-euo", "pipefail", "-c", script], cwd=TOP, env=env,
                                  capture_output=True, timeout=600)
            self.assertEqual(proc.returncode, 0, proc.stderr.decode(errors="replace")[-2000:])
            self.assertEqual(proc.stderr, b"")
            out = proc.stdout.decode()
            self.assertIn("New Member Roster Complete!!", out)
            self.assertIn("first warning for member", out)
            self.assertIn("Members Name:....", out)
            self.assertRegex(out, r"/5 (raised|lowered) user \d+ ")
            self.assertIn(PROMPT, out)
            # The check, the reports and the quiet runs of the walk-through.
            self.assertRegex(out, r"\n0 errors, 0 warnings, \d+ notes?\n")
            self.assertIn("Member User Name", out)
            self.assertRegex(out, r"\n\d+ members, \d+ expires? within 7 days\n")
            self.assertRegex(out, r"\n/5 summary: \d+ users? checked, \d+ raised")
        finally:
            shutil.rmtree(scratch, ignore_errors=True)


class HelpFile(BoardTest):
    def test_guide_is_dos_text_of_short_lines(self):
        data = read(GUIDE)
        self.assertTrue(data.endswith(b"\r\n"))
        self.assertEqual(data.count(b"\r"), data.count(b"\r\n"), "a CR without LF")
        self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), "an LF without CR")
        for number, line in enumerate(guide_lines(), 1):
            self.assertLessEqual(len(line), 79, "line %d" % number)
            # Code page 437 has a glyph for every byte above 31; below it only
            # the line end belongs in the file (a Ctrl-Z would end it early).
            self.assertFalse([b for b in line if b < 32 or b == 127], "line %d" % number)

    def test_every_page_opens_with_its_heading(self):
        lines = [line.decode("cp437") for line in guide_lines()]
        pages = [lines[at:at + PAGE_LINES] for at in range(0, len(lines), PAGE_LINES)]
        for number, page in enumerate(pages, 1):
            self.assertRegex(page[0], r"^== .* =+ page %d of %d ==$" % (number, len(pages)))
            self.assertFalse([line for line in page[1:] if line.startswith("==")], "page %d" % number)
            if number < len(pages):
                self.assertEqual(len(page), PAGE_LINES)

    def test_pager_shows_the_first_page_through_a_pipe(self):
        self.write("members.cfg", SITE_CONFIG)
        shutil.copy(GUIDE, self.path("readme.1st"))
        code, out, err = run_pipe(["/?"], self.dir, stdin=b"q")
        self.assertEqual((code, err), (0, b""))
        # The transcript leaves out rows that hold only blanks.
        page = [line.decode("cp437") for line in guide_lines()[:PAGE_LINES]]
        expected = [line for line in page if line.strip()] + [PROMPT]
        self.assertEqual(out.decode().split("\n"), expected + [""])


class ManualPage(unittest.TestCase):
    def test_renders_without_warnings(self):
        if shutil.which("man") is None:
            self.skipTest("man is not installed (tools/install-deps.sh installs man-db)")
        env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
        proc = subprocess.run(["man", "--warnings", "-l", MANUAL], env=env, capture_output=True, timeout=60)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(proc.stderr.decode(), "")
        text = proc.stdout.decode()
        for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "FILES", "ENVIRONMENT", "EXIT STATUS",
                        "EXAMPLES", "SEE ALSO"):
            self.assertRegex(text, r"(?m)^%s$" % heading)
        self.assertIn("VOSSIK_PRINTER", text)


class SameFacts(unittest.TestCase):
    """The three documents cover every parameter and every run-time error."""

    def documents(self):
        return {"README.md": read(README).decode(), "readme.1st": read(GUIDE).decode("cp437"),
                "vossik.1": read(MANUAL).decode()}

    def test_every_parameter_and_run_time_error_is_described(self):
        for name, text in self.documents().items():
            for parameter in ("/1", "/2", "/3", "/4", "/5", "/6", "/7", "/?"):
                self.assertIn(parameter, text, name)
            for error in RUN_TIME_ERRORS:
                self.assertRegex(text, r"(?<![\d.-])%d(?![\d.])" % error, "%s: error %d" % (name, error))
            for file_name in ("members.cfg", "ratios.cfg", "exclude.txt", "members.bak", "m.dat", "Ratios.dat",
                              "vossik.log", "users.bak", "VOSSIK_PRINTER"):
                self.assertIn(file_name, text, name)


class NewOptions(unittest.TestCase):
    """The options, the reports and the check in all three documents; the
    cron lines they show are the shipped example's."""

    def test_every_option_is_described_and_the_cron_line_is_the_examples(self):
        documents = SameFacts.documents(self)
        for name, text in documents.items():
            for option in ("--quiet", "--report", "--report ratios", "--csv", "--sort", "--expiring", "--check",
                           "unix2dos", "exclude.txt"):
                self.assertIn(option, text.replace("\\-", "-"), "%s: %s" % (name, option))
        with open(os.path.join(TOP, "examples", "cron", "vossik")) as f:
            example = f.read()
        entry = [line for line in example.splitlines() if line and line[0].isdigit()][0]
        mailto = [line for line in example.splitlines() if line.startswith("MAILTO=")][0]
        self.assertIn(entry, documents["README.md"])
        self.assertIn(entry, documents["readme.1st"].replace("\r\n", "\n"))
        manual = documents["vossik.1"].replace("\\-", "-")
        self.assertIn(entry, manual)
        self.assertIn(mailto + "\n", manual)

    def test_the_printer_and_line_feed_messages_are_the_programs(self):
        for name, text in SameFacts.documents(self).items():
            flat = " ".join(text.replace("\\-", "-").split())
            self.assertIn("Printer error: lp not found", flat, name)
            self.assertIn("line feed alone", flat, name)


if __name__ == "__main__":
    unittest.main()
