"""Runs the built program end to end: in a pseudo-terminal whose output is
read through pyte (a real terminal emulator), or through pipes. Both under
faketime when a date is given. The program is named by VOSSIK_BIN."""

import errno
import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import termios
import time

import pyte

BINARY = os.environ.get("VOSSIK_BIN", "build/vossik")

# Code page 437, for mapping what the terminal shows back to bytes.
_CP437_LOW = [
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640,
    0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193,
    0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
]
CP437 = [chr(c) for c in _CP437_LOW] + [chr(c) for c in range(32, 127)] + ["\u2302"] + [
    bytes([b]).decode("cp437") for b in range(128, 256)
]
FROM_GLYPH = {glyph: code for code, glyph in enumerate(CP437)}
FROM_GLYPH[" "] = 32


def glyphs(data):
    """The terminal glyphs of CP437 bytes, as a str."""
    return "".join(CP437[b] for b in data)


_ANSI_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]


def _dos_colour(name, bright, default):
    if name == "default":
        return default
    ansi = _ANSI_NAMES.index(name)
    dos = ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2)
    return dos + (8 if bright else 0)


class CountingScreen(pyte.Screen):
    """A pyte screen that also counts bells and whole-screen clears."""

    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.bells = 0
        self.clears = 0

    def bell(self, *args):
        self.bells += 1

    def erase_in_display(self, how=0, *args, **kwargs):
        if how == 2:
            self.clears += 1
        super().erase_in_display(how, *args, **kwargs)


FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


def child_environment(extra=None, when=None):
    """The program's environment. With `when` ("YYYY-MM-DD HH:MM:SS") the
    clock starts there and runs on: libfaketime is preloaded directly, not
    through the faketime command, which would stand between the program and
    its signals and exit status."""
    env = dict(os.environ)
    if when is not None:
        env["LD_PRELOAD"] = FAKETIME_LIBRARY
        env["FAKETIME"] = "@" + when
        env["FAKETIME_DONT_RESET"] = "1"
    env["TERM"] = "xterm-256color"
    env["LANG"] = "C.UTF-8"
    env["LC_ALL"] = "C.UTF-8"
    # faketime preloads itself; a sanitizer runtime must not refuse that.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0:detect_leaks=0"
    if extra:
        env.update(extra)
    return env


class PtySession:
    """The program running in a pseudo-terminal of 80x25 (or the size given)."""

    def __init__(self, args, cwd, when=None, env=None, columns=80, rows=25, binary=None):
        self.screen = CountingScreen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.raw = b""
        self.status = None
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.termios_before = termios.tcgetattr(slave)
        argv = [os.path.abspath(binary or BINARY)] + list(args)
        self.pid = os.fork()
        if self.pid == 0:
            try:
                os.close(master)
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
                if slave > 2:
                    os.close(slave)
                os.chdir(cwd)
                os.execve(argv[0], argv, child_environment(env, when))
            finally:
                os._exit(127)
        # Only the child holds the terminal's side, so the master reads EIO
        # as soon as the program has ended.
        os.close(slave)
        self.master = master

    def _pump(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError as e:
            if e.errno == errno.EIO:
                raise EOFError()
            raise
        if not data:
            raise EOFError()
        self.raw += data
        self.stream.feed(data)
        return True

    def send(self, data):
        if isinstance(data, str):
            data = data.encode("utf-8")
        os.write(self.master, data)

    def quiet(self, ms=150, limit=10.0):
        """Reads until the program has been silent for `ms`."""
        deadline = time.monotonic() + limit
        try:
            while time.monotonic() < deadline:
                if not self._pump(ms / 1000.0):
                    return
        except EOFError:
            return

    def wait_for(self, text, row=None, limit=10.0):
        """Reads until `text` shows (on 1-based `row` when given)."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            if self._shows(text, row):
                return
            try:
                self._pump(0.05)
            except EOFError:
                break
        if not self._shows(text, row):
            raise AssertionError("%r not shown; screen:\n%s" % (text, "\n".join(self.rows())))

    def _shows(self, text, row):
        rows = self.rows()
        if row is not None:
            return text in rows[row - 1]
        return any(text in r for r in rows)

    def rows(self):
        return self.screen.display

    def row(self, number):
        return self.screen.display[number - 1]

    def cell(self, column, row):
        """(character as CP437 byte, DOS foreground, DOS background) at 1-based column and row."""
        char = self.screen.buffer[row - 1][column - 1]
        code = FROM_GLYPH.get(char.data, -1)
        return code, _dos_colour(char.fg, char.bold, 7), _dos_colour(char.bg, False, 0)

    def cursor(self):
        return self.screen.cursor.x + 1, self.screen.cursor.y + 1

    def finish(self, limit=10.0):
        """Reads to the end and returns the exit status (a code, or -signal)."""
        deadline = time.monotonic() + limit
        try:
            while time.monotonic() < deadline:
                self._pump(0.1)
        except EOFError:
            pass
        self.termios_after = termios.tcgetattr(self.master)
        _, status = os.waitpid(self.pid, 0)
        os.close(self.master)
        if os.WIFSIGNALED(status):
            self.status = -os.WTERMSIG(status)
        else:
            self.status = os.WEXITSTATUS(status)
        return self.status

    def kill(self, sig):
        os.kill(self.pid, sig)


def run_pty(args, cwd, keys=(), when=None, env=None, settle_ms=150):
    """Runs to the end in a terminal, sending each of `keys` after the
    program has gone quiet; returns the finished session."""
    session = PtySession(args, cwd, when, env)
    for key in keys:
        session.quiet(settle_ms)
        session.send(key)
    session.finish()
    return session


def run_pipe(args, cwd, stdin=b"", when=None, env=None, binary=None, timeout=60):
    """Runs with standard input and output as pipes; returns (code, stdout, stderr)."""
    argv = [os.path.abspath(binary or BINARY)] + list(args)
    e = child_environment(env, when)
    proc = subprocess.run(argv, cwd=cwd, input=stdin, capture_output=True, env=e, timeout=timeout)
    return proc.returncode, proc.stdout, proc.stderr
