"""The real page and the stand-in tool on a demo portal, driven through the
keyboard like a user: sign-in through the banner, the workspace list with its
dots, a clone with progress, the graph, the diff, a commit, a pull and the
close; and, in a second run, coming back to the window from another one. Runs
the built program, or the one named by --program (the package tests run it
against the unpacked package's bin/ link); the portal is made by the tool in
that program's folder."""

import os
import re
import subprocess
import time
import unittest

import harness
from harness import read_lines, wait_until



class DemoTest(unittest.TestCase):
    def setUp(self):
        self.session = harness.Session("demo")
        # Cleanups, unlike tearDown, also run when setUp itself fails.
        self.addCleanup(self.session.close)
        env = self.session.env
        env["XDG_STATE_HOME"] = self.session.path("xdg", "state")
        portal = self.session.path("portal")
        made = self.session.run([harness.program_folder_path("skelmar"), "demo-portal", portal])
        self.assertEqual(made.returncode, 0, made.stderr)
        line = [l for l in made.stdout.splitlines() if l.startswith("token: ")]
        self.assertEqual(len(line), 1, "one token line")
        self.token = line[0][len("token: "):]
        env["SKELMAR_PORTAL"] = portal
        self.workspace = self.session.path("empty workspace #1")
        os.makedirs(self.workspace)
        self.status = self.session.path("status.txt")
        self.host = self.session.start([harness.program()], cwd=self.workspace,
                                       extra_env={"SKELMAR_IDE_TEST_STATUS_FILE": self.status})
        self.addCleanup(harness.stop, self.host)
        self.seen = 0  # status texts already waited past

    def wait_status(self, pattern, timeout=60):
        """Waits for a status text matching `pattern` after the last one waited for."""
        def find():
            texts = read_lines(self.status)
            for i in range(self.seen, len(texts)):
                if re.fullmatch(pattern, texts[i]):
                    self.seen = i + 1
                    return texts[i]
            return None
        return wait_until(find, timeout, "status line %r (have %r)" % (pattern, read_lines(self.status)[-5:]))

    def type(self, text):
        # --window makes xdotool send synthetic events, which GTK ignores; type
        # into the focused window instead.
        self.session.run(["xdotool", "windowfocus", "--sync", self.window])
        self.session.run(["xdotool", "type", "--delay", "15", text])

    def press(self, *keys):
        self.session.run(["xdotool", "windowfocus", "--sync", self.window])
        self.session.run(["xdotool", "key", "--delay", "60"] + list(keys))

    def screenshot(self, name):
        time.sleep(0.7)  # let the page paint what it was just given
        self.session.screenshot(name)

    def git(self, *args, cwd):
        return subprocess.run(["git"] + list(args), cwd=cwd, capture_output=True, text=True).stdout

    def test_sign_in_clone_diff_commit_pull(self):
        self.window = self.session.window_of("^" + re.escape(harness.CAPTION) + "$")
        self.assertEqual(read_lines(self.status)[:1], ["  ready"])
        self.wait_status(r"  status: no data\.")
        self.screenshot("demo-1-sign-in-banner")

        self.type(self.token)
        self.press("Return")
        self.wait_status(r"  skelmar login \.\.\.")
        self.wait_status(r"  login ok\.")
        self.wait_status(r"  status: no data\.")  # signed in, but nothing cloned here yet
        self.screenshot("demo-2-signed-in")

        self.press("alt+n")
        self.press("Return")
        self.wait_status(r"  cloning workspace checkout \.\.\.")
        self.wait_status(r"  cloning: \[\d+/\d+\] .*")
        self.wait_status(r"  Summary: cloned \d+ nodes.*", 120)
        self.wait_status(r"  status updated\.", 60)
        self.screenshot("demo-3-graph")

        nodes = sorted(d for d in os.listdir(self.workspace) if not d.startswith("."))
        self.assertTrue(nodes, "the clone made node folders")
        node = os.path.join(self.workspace, nodes[0])
        with open(os.path.join(node, "demo-change.txt"), "w") as f:
            f.write("a change from the end-to-end test\n")

        self.press("alt+d")
        self.wait_status(r"  skelmar workspace diff --json \.\.\.")
        self.wait_status(r"  diff loaded\.")
        self.screenshot("demo-4-diff")
        self.press("Escape")

        self.press("alt+m")
        self.type("demo: add a change")
        self.press("ctrl+Return")
        self.wait_status(r"  skelmar workspace commit \.\.\.")
        self.wait_status(r"  Summary: committed 1 nodes?.*")
        self.wait_status(r"  status updated\.")
        self.assertEqual(self.git("log", "-1", "--format=%s", cwd=node).strip(), "demo: add a change")

        self.press("alt+p")
        self.wait_status(r"  skelmar workspace update \(pull --ff-only\) \.\.\.")
        self.wait_status(r"  Summary: .*")
        self.wait_status(r"  status updated\.")
        self.screenshot("demo-5-after-pull")

        for text in read_lines(self.status):
            self.assertNotIn(self.token, text)

        # Closed as a window manager asks: the program ends within a second.
        code, took = self.session.close_as_window_manager(self.window, lambda: self.host.wait(10))
        self.assertEqual(code, 0)
        self.assertLess(took, 1.0)
        print("closed in %.0f ms" % (took * 1000))

    def test_return_to_the_window_refreshes(self):
        """The page refreshes when its window gets the focus back from another
        window, once, and a burst of returns gives one refresh, when the
        page's quiet time (5 s after the last refresh) is over."""
        self.window = self.session.window_of("^" + re.escape(harness.CAPTION) + "$")
        self.wait_status(r"  status: no data\.")
        self.type(self.token)
        self.press("Return")
        self.wait_status(r"  login ok\.")
        self.wait_status(r"  status: no data\.")
        self.press("alt+n")
        self.press("Return")
        self.wait_status(r"  status updated\.", 120)
        other = self.session.start(["xmessage", "-name", "other-window", "another window"],
                                   cwd=self.session.root)
        self.addCleanup(harness.stop, other)
        other_window = self.session.window_of("^other-window$")

        def focus(window):
            self.session.run(["xdotool", "windowfocus", "--sync", window])

        refreshes = lambda: [t for t in read_lines(self.status)[self.seen:]
                             if t == "  workspace status --json ..."]
        time.sleep(6)  # past the quiet time after the clone's graph
        focus(other_window)
        focus(self.window)
        self.wait_status(r"  workspace status --json \.\.\.")
        self.wait_status(r"  status updated\.")
        for _ in range(3):
            focus(other_window)
            focus(self.window)
        self.wait_status(r"  workspace status --json \.\.\.")
        self.wait_status(r"  status updated\.")
        time.sleep(6)  # nothing more comes of that burst
        self.assertEqual(refreshes(), [])


if __name__ == "__main__":
    harness.main()
