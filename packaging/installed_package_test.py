"""The Debian package installed for real: apt-get install ./skelmar-ide_*.deb,
skelmar-ide started from PATH in a demo workspace under Xvfb, through its
desktop entry (without a folder, and given the workspace folder as a file
manager gives it) and through skelmar-ide-open, then apt-get remove; afterwards nothing of it is left under
/usr. Needs root (CI runs it on a throw-away machine). A skelmar-ide that was
installed before the test began is left alone: the test is skipped then.

    python3 packaging/installed_package_test.py --deb build-package/skelmar-ide_*.deb \
        --build-dir build --source-dir .
(--build-dir: a configured build with the e2e helpers, for build/tests/wm_close.)"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import harness  # noqa: E402
from harness import read_lines, wait_until  # noqa: E402

DEB = None
PACKAGE = "skelmar-ide"
PROGRAM = "/usr/lib/skelmar-ide/skelmar-ide"
TOOL = "/usr/lib/skelmar-ide/skelmar"


def package_status():
    """dpkg's status word for the package ("installed", "config-files", ...),
    or None when dpkg does not know it."""
    out = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Status}", PACKAGE], capture_output=True, text=True)
    status = out.stdout.strip()
    return None if out.returncode != 0 or status in ("", "not-installed") else status


def apt_get(*args, cwd=None):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    # Another apt run on the machine holds the lock for a while: wait for it.
    return subprocess.run(["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=600"] + list(args), cwd=cwd, env=env,
                          capture_output=True, text=True)


def skelmar_paths_under_usr():
    out = subprocess.run(["find", "/usr", "-path", "*skelmar*"], capture_output=True, text=True)
    return set(out.stdout.split("\n")) - {""}


class InstalledPackageTest(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("not root: the real install needs root (CI runs it as root)")
        before = package_status()
        if before:
            self.skipTest("skelmar-ide was installed before the test (dpkg status: %s); "
                          "the real install is skipped so that it is not replaced" % before)
        listing = subprocess.run(["dpkg-deb", "-c", DEB], capture_output=True, text=True, check=True).stdout
        self.package_paths = [line.split(None, 5)[5].split(" -> ")[0][1:].rstrip("/")
                              for line in listing.splitlines()]
        self.before = skelmar_paths_under_usr()
        # apt's download user must be able to read the file: a folder of our own, readable by all.
        self.incoming = tempfile.mkdtemp(prefix="skelmar-deb-")
        os.chmod(self.incoming, 0o755)
        shutil.copy(DEB, self.incoming)
        self.installed = False
        self.session = None
        self.hosts = []
        self.launched = []  # pids of programs started through the launcher

    def tearDown(self):
        for host in self.hosts:
            harness.stop(host)
        for pid in self.launched:
            if process_runs(pid):
                os.kill(pid, signal.SIGKILL)
        if self.session:
            self.session.close()
        if self.installed and package_status():
            apt_get("remove", PACKAGE)  # a failed test leaves no package behind
        shutil.rmtree(self.incoming, ignore_errors=True)

    def start_session(self):
        self.session = harness.Session("installed")
        env = self.session.env
        env["HOME"] = self.session.path("home")
        env["XDG_STATE_HOME"] = self.session.path("xdg", "state")
        env["SKELMAR_PORTAL"] = self.session.path("portal")
        env["PATH"] = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
        os.makedirs(env["HOME"])

    def tool(self, *args, cwd=None):
        done = subprocess.run([TOOL] + list(args), cwd=cwd, env=self.session.env, capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, "skelmar %s: %s" % (args[0], done.stderr))
        return done.stdout

    def demo_workspace(self):
        """A demo portal, a session signed in with the installed tool, and a
        clone of the smallest demo workspace."""
        made = self.tool("demo-portal", self.session.env["SKELMAR_PORTAL"])
        token = re.search(r"^token: (\S+)$", made, re.M).group(1)
        self.tool("login", "--token", token)
        workspace = self.session.path("home", "docs site")
        os.makedirs(workspace)
        self.assertIn("Summary: cloned 2 nodes", self.tool("workspace", "clone", "docs-site", cwd=workspace))
        return workspace

    def wait_for_status(self, status_file, text):
        wait_until(lambda: text in read_lines(status_file), 60,
                   "%r (have %r)" % (text, read_lines(status_file)[-5:]))

    def wait_for_graph(self, status_file):
        """The window shows the workspace's graph: the status refresh ran the
        installed tool and handed its JSON to the page."""
        self.wait_for_status(status_file, "  status updated.")

    def launch_entry(self, entry, cwd, status_file, *files):
        """Starts a desktop entry with GLib's launcher (as a desktop's menu
        does, or a file manager with `files`) from the folder `cwd`; returns
        the started program's window and pid."""
        # The program inherits the launcher's output: a file, not a pipe that
        # would hold this call until the program ends.
        with open(self.session.path("output-gio.txt"), "ab") as out:
            launched = subprocess.run(["gio", "launch", entry] + list(files), cwd=cwd, stdout=out,
                                      stderr=subprocess.STDOUT,
                                      env=dict(self.session.env, SKELMAR_IDE_TEST_STATUS_FILE=status_file))
        self.assertEqual(launched.returncode, 0, harness.read_text(self.session.path("output-gio.txt")))
        window = self.session.window_of("^" + re.escape(harness.CAPTION) + "$")
        pid = int(self.session.run(["xdotool", "getwindowpid", window]).stdout)
        self.launched.append(pid)
        self.assertEqual(os.readlink("/proc/%d/exe" % pid), PROGRAM)
        return window, pid

    def close_within_a_second(self, window, pid):
        _, took = self.session.close_as_window_manager(
            window, lambda: wait_until(lambda: not process_runs(pid), 10, "the program to end"))
        self.assertLess(took, 1.0)
        return took

    def test_install_start_from_path_and_menu_then_remove(self):
        installed = apt_get("install", "--no-install-recommends", "./" + os.path.basename(DEB), cwd=self.incoming)
        self.installed = True
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
        self.assertEqual(package_status(), "installed")

        self.start_session()
        self.assertEqual(shutil.which("skelmar-ide", path=self.session.env["PATH"]), "/usr/bin/skelmar-ide")
        workspace = self.demo_workspace()

        # From a terminal in the workspace: the name alone, found on PATH.
        status = self.session.path("status-path.txt")
        host = self.session.start(["skelmar-ide"], cwd=workspace,
                                  extra_env={"SKELMAR_IDE_TEST_STATUS_FILE": status})
        self.hosts.append(host)
        self.wait_for_graph(status)
        self.assertEqual(os.readlink("/proc/%d/exe" % host.pid), PROGRAM)
        window = self.session.window_of("^" + re.escape(harness.CAPTION) + "$")
        # The window shows the icon installed with its desktop entry.
        icon = self.session.run(["xprop", "-id", window, "_NET_WM_ICON"]).stdout
        self.assertRegex(icon[:200], r"_NET_WM_ICON\(CARDINAL\) = \s*Icon \(\d+ x \d+\)", "no icon")
        took = self.close_within_a_second(window, host.pid)
        self.assertEqual(host.wait(5), 0)
        print("started from PATH, closed in %.0f ms" % (took * 1000))

        # From the menu, as installed: the program runs where the desktop
        # starts programs, the home folder, which holds no workspace.
        entries = [p for p in self.package_paths if p.startswith("/usr/share/applications/")]
        self.assertEqual(len(entries), 1, entries)
        status = self.session.path("status-menu-home.txt")
        home = self.session.env["HOME"]
        window, pid = self.launch_entry(entries[0], home, status)
        self.wait_for_status(status, "  status: no data.")  # with the page's "no workspace" banner
        self.assertEqual(os.readlink("/proc/%d/cwd" % pid), home)
        took = self.close_within_a_second(window, pid)
        print("started from the desktop entry in the home folder, closed in %.0f ms" % (took * 1000))

        # The entry given a folder, as a file manager or a dock gives it one:
        # the program opens the workspace in that folder.
        status = self.session.path("status-entry-folder.txt")
        window, pid = self.launch_entry(entries[0], home, status, workspace)
        self.wait_for_graph(status)
        self.assertEqual(os.readlink("/proc/%d/cwd" % pid), workspace)
        took = self.close_within_a_second(window, pid)
        print("started from the desktop entry given the workspace folder, closed in %.0f ms" % (took * 1000))

        # skelmar-ide-open from PATH, given the folder.
        self.assertEqual(shutil.which("skelmar-ide-open", path=self.session.env["PATH"]), "/usr/bin/skelmar-ide-open")
        status = self.session.path("status-open.txt")
        host = self.session.start(["skelmar-ide-open", workspace], cwd=home,
                                  extra_env={"SKELMAR_IDE_TEST_STATUS_FILE": status})
        self.hosts.append(host)
        self.wait_for_graph(status)
        self.assertEqual(os.readlink("/proc/%d/exe" % host.pid), PROGRAM)
        self.assertEqual(os.readlink("/proc/%d/cwd" % host.pid), workspace)
        window = self.session.window_of("^" + re.escape(harness.CAPTION) + "$")
        took = self.close_within_a_second(window, host.pid)
        self.assertEqual(host.wait(5), 0)
        print("started by skelmar-ide-open with the workspace folder, closed in %.0f ms" % (took * 1000))

        # From the menu, a user's copy of the entry with a Path= line that
        # names the workspace.
        with open(entries[0]) as f:
            entry = f.read()
        self.assertNotIn("\nPath=", entry)
        copy = self.session.path("home", "skelmar-docs-site.desktop")
        with open(copy, "w") as f:
            f.write(entry.replace("[Desktop Entry]\n", "[Desktop Entry]\nPath=%s\n" % workspace, 1))
        status = self.session.path("status-menu-path.txt")
        window, pid = self.launch_entry(copy, home, status)
        self.wait_for_graph(status)
        self.assertEqual(os.readlink("/proc/%d/cwd" % pid), workspace)
        took = self.close_within_a_second(window, pid)
        print("started from a copy of the desktop entry with Path=, closed in %.0f ms" % (took * 1000))

        removed = apt_get("remove", PACKAGE)
        self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
        self.assertIsNone(package_status())
        left = [p for p in self.package_paths if p.startswith("/usr/") and os.path.lexists(p)
                and not os.path.isdir(p)]
        self.assertEqual(left, [], "files of the package left after removal")
        for folder in ("/usr/lib/skelmar-ide", "/usr/share/doc/skelmar-ide"):
            self.assertFalse(os.path.lexists(folder), folder)
        self.assertEqual(sorted(skelmar_paths_under_usr() - self.before), [], "new skelmar paths under /usr")


def process_runs(pid):
    """True while the process exists and is not a zombie (a launcher's child
    may wait for a reaper that never comes)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2] != "Z"


def main():
    global DEB
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--deb", required=True)
    args, rest = parser.parse_known_args()
    DEB = os.path.abspath(args.deb)
    sys.argv = [sys.argv[0]] + rest
    harness.main()


if __name__ == "__main__":
    main()
