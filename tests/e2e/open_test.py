"""skelmar-ide-open, black box, on Linux or (a build-windows tree) under Wine.

A table of arguments against the opener placed beside a fixture
(open_cwd_host) that stands in for skelmar-ide and records its working folder
and its argument count: a folder with blanks and '#', one with non-ASCII
letters, '%' and a leading '-' (after "--"), a relative path, no argument, a
missing folder, a file, --help, --version, -x, two folders; on Linux also a
folder that cannot be entered (as root, the opener then runs as nobody). What the opener
says is read from its standard output and error on Linux, and under Wine,
where it has no console and shows a message box, from the test-only file
SKELMAR_IDE_OPEN_TEST_MESSAGE_FILE, whose first line names the box's kind
("information" for what Linux prints on standard output, "error" for its
standard error); one more test shows that without that file the box is shown
and the opener waits for it. On Linux, as root, the opener is also run with
/proc hidden, so that it cannot find its own folder: it must refuse, and not
start a "skelmar-ide" from the folder it was asked to open.

Then the real program: opened by the opener on a folder, it takes that folder
as its workspace. On Linux the test tool stands in for skelmar and logs the
folder it runs in; under Wine (no WebView2 runtime, so the page never asks for
the tool) the program's test-only workspace readout,
SKELMAR_IDE_TEST_WORKSPACE_FILE, shows the folder it took."""

import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest

import harness
from harness import read_lines, read_text, wait_until



def is_wine():
    """A build-windows tree: the opener is a Windows program, run under Wine."""
    return os.path.exists(harness.build_path("bin", "skelmar-ide-open.exe"))


def exe():
    return ".exe" if is_wine() else ""

NON_ASCII = "Arbeitsfl\u00e4che \u65e5\u672c"


def project_version():
    with open(harness.source_path("CMakeLists.txt")) as f:
        return re.search(r"^project\(\S+ VERSION (\S+)", f.read(), re.M).group(1)


def native(path):
    """A path as the opener and the program see it: under Wine, on drive Z:."""
    return "Z:" + path.replace("/", "\\") if is_wine() else path


def wine_session(name, boot_timeout=180):
    """A session with a display and, under Wine, a prefix: the one the caller
    set (scripts/test-windows), or one of its own made inside this display
    (given `boot_timeout` seconds)."""
    session = harness.Session(name)
    env = session.env
    env["LANG"] = "C.UTF-8"  # Wine converts arguments and file names by the locale
    own_prefix = None
    if is_wine():
        env["WINEDEBUG"] = "-all"
        # No menu entries of the desktop for the shortcuts an install makes.
        env["WINEDLLOVERRIDES"] = "winemenubuilder.exe=d"
        if not env.get("WINEPREFIX"):
            own_prefix = tempfile.mkdtemp(prefix="skelmar-wine-")
            env["WINEPREFIX"] = own_prefix
            subprocess.run(["wineboot", "-i"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=harness.within_limit(boot_timeout))
    return session, own_prefix


def end_wine_session(session, own_prefix):
    if own_prefix:
        subprocess.run(["wineserver", "-k"], env=session.env)
        shutil.rmtree(own_prefix, ignore_errors=True)
    session.close()


def command(program, args):
    return (["wine", program] if is_wine() else [program]) + list(args)


class OpenArgumentsTest(unittest.TestCase):
    """The opener beside a fixture that records where it was started."""

    @classmethod
    def setUpClass(cls):
        cls.session, cls.own_prefix = wine_session("open")
        cls.program_dir = cls.session.path("program dir")
        os.makedirs(cls.program_dir)
        shutil.copy(harness.build_path("bin", "skelmar-ide-open" + exe()), cls.program_dir)
        shutil.copy(harness.build_path("tests", "open_cwd_host" + exe()),
                    os.path.join(cls.program_dir, "skelmar-ide" + exe()))
        cls.start_dir = cls.session.path("start")
        for folder in ("work space #1", NON_ASCII + " 100%", "rel dir", "-dash folder"):
            os.makedirs(os.path.join(cls.start_dir, folder))
        with open(os.path.join(cls.start_dir, "notes.txt"), "w") as f:
            f.write("a file, not a folder\n")

    @classmethod
    def tearDownClass(cls):
        end_wine_session(cls.session, cls.own_prefix)

    def open(self, args, starts):
        """Runs the opener from the start folder; returns its exit status, what
        it said, and the fixture's records ((argument count, folder) pairs).
        `starts`: whether the fixture is to be waited for."""
        record = self.session.path("started.txt")
        said_file = self.session.path("said.txt")
        for path in (record, said_file):
            if os.path.exists(path):
                os.remove(path)
        env = dict(self.session.env, SKELMAR_TEST_CWD_FILE=native(record))
        if is_wine():
            env["SKELMAR_IDE_OPEN_TEST_MESSAGE_FILE"] = native(said_file)
        # Output through files, not pipes: a Wine service that the run starts
        # and that outlives it would hold pipes open.
        with tempfile.TemporaryFile() as out_file, tempfile.TemporaryFile() as err_file:
            done = subprocess.run(command(os.path.join(self.program_dir, "skelmar-ide-open" + exe()), args),
                                  cwd=self.start_dir, env=env, stdin=subprocess.DEVNULL, stdout=out_file,
                                  stderr=err_file, timeout=harness.within_limit(60))
            out_file.seek(0)
            err_file.seek(0)
            out, err = out_file.read().decode("utf-8", "replace"), err_file.read().decode("utf-8", "replace")
        if is_wine():
            said = {"out": "", "err": ""}
            kind, _, text = read_text(said_file).partition("\n")
            if kind:
                said[{"information": "out", "error": "err"}[kind]] = text
            if starts and done.returncode == 0:
                # The opener has ended; the program it started may not yet have written.
                wait_until(lambda: read_lines(record), 60, "the fixture's record")
        else:
            said = {"out": out, "err": err}
        started = [tuple(line.split("\t", 1)) for line in read_lines(record)]
        return done.returncode, said, started

    def test_table(self):
        start = self.start_dir
        usage = "Usage: skelmar-ide-open [FOLDER]"
        # args, exit status, the folder the program starts in (None: not
        # started), (stream, text that must be said there)
        cases = [
            ([os.path.join(start, "work space #1")], 0, os.path.join(start, "work space #1"), None),
            ([os.path.join(start, NON_ASCII + " 100%")], 0, os.path.join(start, NON_ASCII + " 100%"), None),
            (["rel dir"], 0, os.path.join(start, "rel dir"), None),
            (["--", "-dash folder"], 0, os.path.join(start, "-dash folder"), None),
            ([], 0, start, None),
            ([os.path.join(start, "missing")], 2, None,
             ("err", 'skelmar-ide-open: cannot open the workspace folder "%s": it does not exist.'
              % native(os.path.join(start, "missing")))),
            (["notes.txt"], 2, None,
             ("err", 'skelmar-ide-open: cannot open the workspace folder "notes.txt": it is not a folder.')),
            (["--help"], 0, None, ("out", usage)),
            (["--version"], 0, None, ("out", "skelmar-ide-open (Skelmar IDE) %s" % project_version())),
            (["-x"], 2, None, ("err", 'skelmar-ide-open: unknown option "-x"\n\n' + usage)),
            (["rel dir", "work space #1"], 2, None,
             ("err", 'skelmar-ide-open: more than one folder: "rel dir" and "work space #1"\n\n' + usage)),
        ]
        for args, status, folder, said in cases:
            shown = [native(a) if os.path.isabs(a) else a for a in args]
            with self.subTest(args=shown):
                code, heard, started = self.open(shown, starts=folder is not None)
                self.assertEqual(code, status, heard)
                if folder is None:
                    self.assertEqual(started, [], "the program must not start")
                else:
                    # Started once, with no arguments, in the folder asked for.
                    self.assertEqual(started, [("0", native(folder))])
                if said:
                    stream, text = said
                    self.assertIn(text, heard[stream])
                    self.assertEqual(heard["out" if stream == "err" else "err"], "")
                else:
                    self.assertEqual(heard, {"out": "", "err": ""})

    def test_a_folder_that_cannot_be_entered(self):
        if is_wine():
            self.skipTest("Linux only: Wine's user may enter every folder")
        locked = os.path.join(self.start_dir, "locked")
        os.makedirs(locked)
        os.chmod(locked, 0o000)
        self.addCleanup(os.chmod, locked, 0o755)
        preexec = None
        if os.geteuid() == 0:
            # root enters every folder: the opener runs as nobody, who must
            # reach it and the start folder.
            for folder in (self.session.root, self.program_dir, self.start_dir):
                os.chmod(folder, 0o755)
            preexec = lambda: os.setuid(65534)  # noqa: E731
        record = self.session.path("started.txt")
        done = subprocess.run([os.path.join(self.program_dir, "skelmar-ide-open"), "locked"], cwd=self.start_dir,
                              env=dict(self.session.env, SKELMAR_TEST_CWD_FILE=record), stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=harness.within_limit(60),
                              preexec_fn=preexec)
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stderr, 'skelmar-ide-open: cannot open the workspace folder "locked": it cannot be '
                                      'entered (Permission denied).\n')
        self.assertEqual(done.stdout, "")
        self.assertFalse(os.path.exists(record))

    def test_without_its_own_folder_it_starts_nothing(self):
        """With /proc hidden the opener cannot tell where it lies. The folder
        to open and the folder it is run from each hold a "skelmar-ide" of
        their own: neither may run."""
        if is_wine():
            self.skipTest("Linux only: GetModuleFileNameW cannot be made to fail under Wine "
                          "(ProgramBeside's table covers the rule on Windows)")
        if os.geteuid() != 0:
            self.skipTest("hiding /proc needs a mount namespace of root's")
        untrusted = self.session.path("untrusted folder")
        os.makedirs(untrusted, exist_ok=True)
        for folder in (untrusted, self.start_dir):
            shutil.copy(harness.build_path("tests", "open_cwd_host"), os.path.join(folder, "skelmar-ide"))
        self.addCleanup(os.remove, os.path.join(self.start_dir, "skelmar-ide"))
        record = self.session.path("started.txt")
        if os.path.exists(record):
            os.remove(record)
        hide_proc = 'mount -t tmpfs none /proc && exec "$0" "$@"'
        done = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c", hide_proc,
                               os.path.join(self.program_dir, "skelmar-ide-open"), untrusted],
                              cwd=self.start_dir, env=dict(self.session.env, SKELMAR_TEST_CWD_FILE=record),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        self.assertEqual(done.stderr, "skelmar-ide-open: cannot start Skelmar IDE: the system does not say which "
                                      "folder this program lies in, and the program is started only from there.\n")
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout, "")
        self.assertFalse(os.path.exists(record), read_text(record))

    def test_without_the_test_file_a_message_box_says_it_and_waits(self):
        if not is_wine():
            self.skipTest("Windows only: the message box")
        record = self.session.path("started.txt")
        process = self.session.start(
            command(os.path.join(self.program_dir, "skelmar-ide-open.exe"), ["missing folder"]), cwd=self.start_dir,
            extra_env={"SKELMAR_TEST_CWD_FILE": native(record)})
        self.addCleanup(harness.stop, process)
        box = self.session.window_of("^Skelmar IDE$", timeout=60)
        time.sleep(0.5)
        self.assertIsNone(process.poll(), "the opener waits for the box")
        code, _ = self.session.close_as_window_manager(box, lambda: process.wait(harness.within_limit(20)))
        self.assertEqual(code, 2)
        self.assertFalse(os.path.exists(record))


class OpenRealProgramTest(unittest.TestCase):
    """The opener beside the real program, in a program folder of its own."""

    def setUp(self):
        self.session, own_prefix = wine_session("open-real")
        self.addCleanup(end_wine_session, self.session, own_prefix)
        self.program_dir = self.session.path("program #1")
        os.makedirs(self.program_dir)
        names = ["skelmar-ide-open", "skelmar-ide"] if not is_wine() else [
            "skelmar-ide-open.exe", "skelmar-ide.exe", "WebView2Loader.dll"]
        for name in names + ["workspace-graph.html"]:
            shutil.copy(harness.build_path("bin", name), self.program_dir)
        self.workspace = self.session.path("work space #2 " + NON_ASCII)
        os.makedirs(self.workspace)

    def test_the_program_takes_the_folder_as_its_workspace(self):
        workspace_file = self.session.path("workspace.txt")
        status = self.session.path("status.txt")
        log = self.session.path("tool-calls.txt")
        tool_env = self.session.path("tool-environment.txt")
        env = {"SKELMAR_IDE_TEST_WORKSPACE_FILE": native(workspace_file),
               "SKELMAR_IDE_TEST_STATUS_FILE": native(status)}
        if not is_wine():
            # The test tool as skelmar: it answers nothing and logs each call
            # with the folder it runs in. A script before it notes each call
            # and the readouts' variables the call was given: none, since the
            # program took them out of its environment.
            tool = os.path.join(self.program_dir, "skelmar")
            with open(tool, "w") as f:
                f.write('#!/bin/sh\necho call >> "$SKELMAR_TEST_TOOL_ENV"\n'
                        'env | grep "^SKELMAR_IDE_" >> "$SKELMAR_TEST_TOOL_ENV"\n'
                        'exec %s "$@"\n' % shlex.quote(harness.build_path("tests", "skelmar_testtool")))
            os.chmod(tool, 0o755)
            scenario = self.session.path("scenario.txt")
            open(scenario, "w").close()
            env.update(SKELMAR_TESTTOOL_SCENARIO=scenario, SKELMAR_TESTTOOL_LOG=log, SKELMAR_TEST_TOOL_ENV=tool_env)
        opener = self.session.start(command(os.path.join(self.program_dir, "skelmar-ide-open" + exe()),
                                            [native(self.workspace)]), cwd=self.session.root, extra_env=env)
        self.addCleanup(harness.stop, opener)
        window = self.session.window_of("^" + re.escape(harness.CAPTION) + "$", timeout=90)
        wait_until(lambda: read_lines(workspace_file), 30, "the workspace readout")
        self.assertEqual(read_lines(workspace_file), [native(self.workspace)])
        if is_wine():
            self.assertEqual(opener.wait(harness.within_limit(30)), 0)  # it started the program and ended
            wait_until(lambda: len(read_lines(status)) >= 2, 30, "the status line")
            self.assertEqual(read_lines(status), ["  ready", "  WebView2 runtime not installed"])
            self.session.close_as_window_manager(
                window, lambda: wait_until(lambda: not self.window_exists(window), 20, "the window to close"))
            return
        # The opener became the program: same process, no arguments, in the folder.
        self.assertEqual(os.readlink("/proc/%d/exe" % opener.pid),
                         os.path.realpath(os.path.join(self.program_dir, "skelmar-ide")))
        with open("/proc/%d/cmdline" % opener.pid, "rb") as f:
            self.assertEqual(f.read().split(b"\0")[:-1], [os.path.join(self.program_dir, "skelmar-ide").encode()])
        self.assertEqual(os.readlink("/proc/%d/cwd" % opener.pid), self.workspace)
        # The page asked for the status: the tool ran in the folder.
        calls = wait_until(lambda: [l for l in read_lines(log) if "status" in l], 60, "a status call of the tool")
        for call in read_lines(log):
            args, folder = call.split("\t", 1)
            self.assertEqual(folder, self.workspace, call)
        self.assertIn('["workspace","status","--json"]', [c.split("\t")[0] for c in calls])
        self.assertEqual(set(read_lines(tool_env)), {"call"}, "the tool was given the readouts' variables")
        code, _ = self.session.close_as_window_manager(window, lambda: opener.wait(harness.within_limit(10)))
        self.assertEqual(code, 0)

    def window_exists(self, window):
        return self.session.run(["xdotool", "getwindowname", window]).returncode == 0


if __name__ == "__main__":
    harness.main()
