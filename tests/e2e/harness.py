"""Shared pieces of the window's end-to-end tests: a private X display, a
hermetic environment, waiting, window lookup and screenshots. Standard library
only; the tools used are xvfb, xdotool, x11-utils and imagemagick."""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import re

ARGS = None  # build_dir, source_dir, program, time_limit: set by main()

# When the test's own time ends: its time limit less a reserve for reporting
# and cleaning up, so that a wait that never ends says what it waited for
# before CTest stops the test without a word. Set by main().
_DEADLINE = None
_FINAL_DEADLINE = None
# What is kept for the cleanup and the report at the end.
CLEANUP_RESERVE = 15


def within_limit(timeout, cleanup=False):
    """`timeout` (seconds), shortened so that it ends before the test's own
    time does (for `cleanup`, before its time limit less a little). Never
    below a tenth of a second: a wait past the limit still looks once."""
    deadline = _FINAL_DEADLINE if cleanup else _DEADLINE
    if deadline is None:
        return timeout
    return max(0.1, min(timeout, deadline - time.monotonic()))

# The host window's title.
CAPTION = "Skelmar IDE (POC) - standalone host"


def build_path(*parts):
    return os.path.join(ARGS.build_dir, *parts)


def program():
    """The skelmar-ide to test: the built one unless --program names another
    (such as an installed or unpacked package's bin/skelmar-ide link)."""
    return ARGS.program or build_path("bin", "skelmar-ide")


def program_folder_path(*parts):
    """A path in the program's own folder, where it finds its page and tool:
    the folder of the program file, links resolved."""
    return os.path.join(os.path.dirname(os.path.realpath(program())), *parts)


def source_path(*parts):
    return os.path.join(ARGS.source_dir, *parts)


def screenshot_dir():
    path = build_path("e2e-screenshots")
    os.makedirs(path, exist_ok=True)
    return path


def wait_until(predicate, timeout, what):
    """Polls `predicate` until it returns a true value, which is returned;
    fails after `timeout` seconds, or sooner when the test's time ends."""
    timeout = within_limit(timeout)
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %gs waiting for %s" % (timeout, what))
        time.sleep(0.05)


def colours(png, x, y, width, height):
    """The set of colours (\"RRGGBB\") in a rectangle of a screenshot."""
    out = subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (width, height, x, y), "-depth", "8",
                          "txt:-"], capture_output=True, text=True).stdout
    return set(re.findall(r"#([0-9A-F]{6})", out))


def pixel(png, x, y):
    """The colour (\"RRGGBB\") of one pixel of a screenshot."""
    (colour,) = colours(png, x, y, 1, 1)
    return colour


def read_text(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace")
    except FileNotFoundError:
        return ""


def read_lines(path):
    return read_text(path).splitlines()


class Session:
    """A temporary folder with private XDG folders, and an Xvfb display."""

    def __init__(self, name, screen="1280x800x24"):
        self.screen = screen
        self.root = tempfile.mkdtemp(prefix="skelmar-e2e-%s-" % name)
        self.env = dict(os.environ)
        for var, sub in (("XDG_CACHE_HOME", "cache"), ("XDG_CONFIG_HOME", "config"),
                         ("XDG_DATA_HOME", "data"), ("XDG_RUNTIME_DIR", "runtime")):
            path = os.path.join(self.root, "xdg", sub)
            os.makedirs(path, mode=0o700)
            self.env[var] = path
        self.env["GSETTINGS_BACKEND"] = "memory"
        self.env["NO_AT_BRIDGE"] = "1"  # no accessibility bus to look for
        # Under Xvfb, composited pages reach the X server late or not at all,
        # which spoils screenshots; the notes measured this mode as lighter too.
        self.env["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1"
        self.env.pop("SKELMAR_PORTAL", None)
        # Under AddressSanitizer, GTK's and fontconfig's one-time allocations
        # would read as leaks; every other check stays on.
        self.env["ASAN_OPTIONS"] = ":".join(
            o for o in [os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0"] if o)
        self.xvfb = None
        self._start_display()

    def _start_display(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen, "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as f:
            while not number.endswith(b"\n"):
                chunk = f.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def run(self, argv, **kw):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True, **kw)

    def start(self, argv, cwd, extra_env=None, **kw):
        """Starts a program; its output goes to a file of the session, which
        nobody has to drain."""
        env = dict(self.env)
        env.update(extra_env or {})
        with open(self.path("output-%s.txt" % os.path.basename(argv[0])), "ab") as out:
            return subprocess.Popen(argv, cwd=cwd, env=env, stdout=out, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL, **kw)

    def window_of(self, title_regex, timeout=20):
        def find():
            out = self.run(["xdotool", "search", "--onlyvisible", "--name", title_regex]).stdout.split()
            return out[0] if out else None
        return wait_until(find, timeout, "a window named %r" % title_regex)

    def xprop(self, window, *props):
        return self.run(["xprop", "-id", window] + list(props)).stdout

    def close_as_window_manager(self, window, wait):
        """Asks `window` to close as a window manager does, then calls `wait`
        (until the program has ended); returns what it returned and the
        seconds from the request to that end."""
        asked = time.monotonic()
        sent = self.run([build_path("tests", "wm_close"), window])
        if sent.returncode != 0:
            raise AssertionError("wm_close failed: " + sent.stderr)
        result = wait()
        return result, time.monotonic() - asked

    def screenshot(self, name):
        path = os.path.join(screenshot_dir(), name + ".png")
        self.run(["import", "-window", "root", path], timeout=30)
        return path

    def close(self):
        if self.xvfb:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(5)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
        shutil.rmtree(self.root, ignore_errors=True)


def _parents():
    """{pid: (parent pid, command name)} of every process."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        comm = stat[stat.index("(") + 1:stat.rindex(")")]
        found[int(entry)] = (int(stat[stat.rindex(")") + 2:].split()[1]), comm)
    return found


def descendants(pid, name):
    """Pids of the processes below `pid`, at any depth, whose command name is
    `name`. WebKit starts its web process inside its sandbox (bwrap, which
    forks again inside a new PID namespace), so the web process is a
    grandchild or deeper; /proc shows it under its pid as seen from here."""
    processes = _parents()
    found = []
    for candidate, (_, comm) in processes.items():
        if comm != name:
            continue
        up = processes.get(candidate, (0, ""))[0]
        while up > 1 and up != pid:
            up = processes.get(up, (0, ""))[0]
        if up == pid:
            found.append(candidate)
    return found


def namespace(pid, kind):
    """The namespace of `kind` ("pid", "mnt", ...) that process `pid` is in."""
    return os.readlink("/proc/%d/ns/%s" % (pid, kind))


def stop(process):
    """Ends a host process that a test started, if it still runs."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--program", help="the skelmar-ide to test; default: the built one")
    parser.add_argument("--time-limit", type=float, help="seconds until the test is stopped (CTest's TIMEOUT)")
    ARGS, rest = parser.parse_known_args()
    if ARGS.time_limit:
        global _DEADLINE, _FINAL_DEADLINE
        started = time.monotonic()
        _DEADLINE = started + max(ARGS.time_limit / 2, ARGS.time_limit - CLEANUP_RESERVE)
        _FINAL_DEADLINE = started + max(ARGS.time_limit / 2, ARGS.time_limit - 3)
    ARGS.build_dir = os.path.abspath(ARGS.build_dir)
    ARGS.source_dir = os.path.abspath(ARGS.source_dir)
    if ARGS.program:
        ARGS.program = os.path.abspath(ARGS.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
