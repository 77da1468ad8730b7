"""The page bridge and the navigation lock, through the real window, browser
control and bridge with an echo host in place of the workspace view."""

import json
import os
import shutil
import signal
import time
import unittest

import harness
from harness import read_lines, wait_until

CASES = [
    "",
    "plain",
    '{"action":"ready"}',
    'quote " backslash \\ end\\',
    "nul \0 inside",
    "line\nbreak\r\ttab \x01 \x1f \x7f",
    "separators \u2028 \u2029",
    "umlaut \u00e4 euro \u20ac emoji \U0001F600",
    "</script><script>alert(1)</script> ${x} `y`",
]


def decode_log(path):
    """The messages the host received: bytes, or None for "not a string"."""
    out = []
    for line in read_lines(path):
        out.append(None if line == "N" else bytes.fromhex(line[2:]))
    return out


class BridgeHost:
    def __init__(self, session, page_dir, page):
        self.log = session.path("echo.log")
        self.status = session.path("status.log")
        self.process = session.start(
            [harness.build_path("tests", "bridge_echo_host"), os.path.join(page_dir, page)],
            cwd=page_dir,
            extra_env={"SKELMAR_ECHO_LOG": self.log, "SKELMAR_IDE_TEST_STATUS_FILE": self.status,
                       "SKELMAR_ECHO_DATA": session.path("browser-data")})

    def messages(self):
        return decode_log(self.log)

    def wait_for(self, text, timeout=30):
        wanted = text.encode()
        return wait_until(lambda: wanted in self.messages(), timeout, "message %r" % text)


class BridgeTest(unittest.TestCase):
    def setUp(self):
        self.session = harness.Session("bridge")
        # Blanks, '#', '%', '?' and a non-ASCII letter in the folder name.
        self.page_dir = self.session.path("pages dir #1 %41 ?x \u00e4")
        os.makedirs(self.page_dir)
        self.host = None

    def tearDown(self):
        if self.host:
            harness.stop(self.host.process)
        self.session.close()

    def test_strings_round_trip_byte_exact_in_order_and_others_are_not_strings(self):
        with open(harness.source_path("tests", "e2e", "pages", "bridge.html.in")) as f:
            template = f.read()
        # "<\/" keeps a "</script>" inside a case from ending the script.
        cases = json.dumps(CASES, ensure_ascii=True).replace("</", "<\\/")
        page = template.replace("@CASES@", cases)
        with open(os.path.join(self.page_dir, "bridge.html"), "w") as f:
            f.write(page)
        self.host = BridgeHost(self.session, self.page_dir, "bridge.html")
        verdicts = [b"verdict:ok", b"verdict:" + b"mismatch"]
        wait_until(lambda: any(m and m.startswith(b"verdict:") for m in self.host.messages()), 60,
                   "the page's verdict")
        got = self.host.messages()
        self.assertEqual(got[-1], verdicts[0], "the page saw what it got back: %r" % got[-1][:80])
        expected = [c.encode() for c in CASES] + [b"x" * (1 << 20) + "\U0001F600".encode()]
        expected += [None] * 7
        self.assertEqual(got[:-1], expected)

    def test_only_the_page_reaches_the_host_and_web_links_open_outside(self):
        for name in ("nav.html", "other.html"):
            shutil.copy(harness.source_path("tests", "e2e", "pages", name), self.page_dir)
        opened = self.session.path("opened-outside.txt")
        self._install_fake_system_browser(opened)
        self.host = BridgeHost(self.session, self.page_dir, "nav.html")
        self.host.wait_for("page-still-here #node-1")
        window = self.session.window_of("^Skelmar IDE")
        for y, name in ((40, "web"), (140, "blank"), (240, "file")):
            self.session.run(["xdotool", "mousemove", "--window", window, "100", str(y), "click", "1"])
            self.host.wait_for("after-click " + name)
        wait_until(lambda: len(read_lines(opened)) >= 2, 20, "two links opened outside")
        self.assertEqual(sorted(read_lines(opened)),
                         ["http://example.invalid/clicked", "https://example.invalid/blank"])
        self.assertEqual([m.decode() for m in self.host.messages()],
                         ["page-start", "window.open gave null", "page-still-here #node-1",
                          "after-click web", "after-click blank", "after-click file"])
        windows = self.session.run(["xdotool", "search", "--onlyvisible", "--name", "."]).stdout.split()
        self.assertEqual(windows, [window], "no second window")
        self.session.screenshot("navigation-lock")

    def test_a_dead_web_process_is_reloaded_at_most_three_times_a_minute_from_the_pages_own_address(self):
        # The page moves to a fragment of its own address after each load; a
        # reload of the current address would bring the fragment back.
        with open(os.path.join(self.page_dir, "alive.html"), "w") as f:
            f.write("<!doctype html><title>alive</title><script>"
                    "window.chrome.webview.postMessage('loaded ' + location.hash);"
                    "location.hash = 'moved';"
                    "window.chrome.webview.postMessage('now at ' + location.hash);"
                    "</script>")
        self.host = BridgeHost(self.session, self.page_dir, "alive.html")
        loads = lambda: self.host.messages().count(b"loaded ")
        moves = lambda: self.host.messages().count(b"now at #moved")
        wait_until(lambda: moves() == 1, 30, "the page loaded and moved")
        reloading = "  the page's process ended; reloading the page"
        given_up = "  the page keeps failing; it was not reloaded again (restart the program)"

        for kill in range(1, 5):
            web = harness.descendants(self.host.process.pid, "WebKitWebProces")
            self.assertEqual(len(web), 1, "one web process before kill %d" % kill)
            os.kill(web[0], signal.SIGKILL)
            if kill <= 3:
                wait_until(lambda: moves() == kill + 1, 30, "reload %d" % kill)
                self.assertEqual(loads(), kill + 1)
        wait_until(lambda: given_up in read_lines(self.host.status), 30, "the notice that reloads stopped")
        time.sleep(3)  # a fifth load would arrive in about a second
        self.assertEqual(loads(), 4, "no reload after the third within a minute")
        self.assertNotIn(b"loaded #moved", self.host.messages(), "the current address was loaded")
        self.assertEqual(read_lines(self.host.status), [reloading] * 3 + [given_up])
        self.assertIsNone(self.host.process.poll(), "the window stays open")

    def test_the_web_process_runs_in_its_sandbox(self):
        with open(os.path.join(self.page_dir, "alive.html"), "w") as f:
            f.write("<!doctype html><title>alive</title>"
                    "<script>window.chrome.webview.postMessage('loaded')</script>")
        # Where bubblewrap cannot make namespaces (a container without user
        # namespaces), WebKit cannot start its web process: say so first.
        probe = self.session.run(["bwrap", "--ro-bind", "/", "/", "--unshare-pid", "--", "true"])
        self.assertEqual(probe.returncode, 0, "bwrap cannot start a sandbox here: " + probe.stderr)
        self.host = BridgeHost(self.session, self.page_dir, "alive.html")
        self.host.wait_for("loaded")
        web = harness.descendants(self.host.process.pid, "WebKitWebProces")
        self.assertEqual(len(web), 1, "one web process")
        host = self.host.process.pid
        # bubblewrap gives it a process and a mount namespace of its own: it
        # sees neither the host's processes nor the host's file system.
        for kind in ("pid", "mnt"):
            self.assertNotEqual(harness.namespace(web[0], kind), harness.namespace(host, kind), kind)
        self.assertTrue(harness.descendants(host, "bwrap"), "started by bwrap")
        with open("/proc/%d/status" % web[0]) as f:
            nspid = [line.split()[1:] for line in f if line.startswith("NSpid:")][0]
        self.assertEqual(len(nspid), 2, "pid as seen from here and from inside its namespace: %s" % nspid)

    def _install_fake_system_browser(self, record):
        script = self.session.path("fake-browser")
        with open(script, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % record)
        os.chmod(script, 0o755)
        apps = os.path.join(self.session.env["XDG_DATA_HOME"], "applications")
        os.makedirs(apps)
        with open(os.path.join(apps, "fake-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Fake browser\nExec=%s %%u\n"
                    "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n" % script)
        with open(os.path.join(self.session.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\nx-scheme-handler/http=fake-browser.desktop\n"
                    "x-scheme-handler/https=fake-browser.desktop\n")


if __name__ == "__main__":
    harness.main()
