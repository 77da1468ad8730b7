"""skelmar-ide.exe under Wine and Xvfb, black box. The program is unpacked
from skelmar-ide-windows-x64.zip into a folder whose name has a blank and a
'#', and started from a workspace folder named the same way. Wine has no
WebView2 runtime, so the window must say so in its page area and otherwise
work: caption and size read through its X11 window, the status line, a
screenshot, and a close request of the window manager ending the program with
exit code 0 within a second. Then the same without WebView2Loader.dll, and
at 150 % scale (Wine's DPI set to 144), where everything is half as large
again."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile

import harness
from harness import colours, pixel, read_lines, wait_until

ZIP_FILES = ["skelmar-ide/NOTICE.txt", "skelmar-ide/WebView2Loader.dll", "skelmar-ide/skelmar-ide.exe",
             "skelmar-ide/workspace-graph.html"]
SCREEN = (1920, 1200)  # room for the window at 150 %
CLIENT = (900, 560)
STATUS_HEIGHT = 28


def windows_path(path):
    """The path as Wine's Z: drive names it."""
    return "Z:" + path.replace("/", "\\")


class WineWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = harness.Session("wine", screen="%dx%dx24" % SCREEN)
        env = cls.session.env
        env["WINEDEBUG"] = "-all"
        cls.own_prefix = None
        if not env.get("WINEPREFIX"):
            # Run alone, outside scripts/test-windows: a prefix of its own.
            cls.own_prefix = tempfile.mkdtemp(prefix="skelmar-wine-")
            env["WINEPREFIX"] = cls.own_prefix
            subprocess.run(["wineboot", "-i"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=harness.within_limit(180))
        cls.zip = harness.build_path("skelmar-ide-windows-x64.zip")

    @classmethod
    def tearDownClass(cls):
        # The last server started here has its desktop on this test's display,
        # which is about to close: none is left for whatever runs next in the
        # prefix, which then starts a server, and a desktop, of its own.
        quiet = dict(env=cls.session.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL, timeout=harness.within_limit(60, cleanup=True))
        subprocess.run(["wineserver", "-k"], **quiet)
        subprocess.run(["wineserver", "-w"], **quiet)
        if cls.own_prefix:
            shutil.rmtree(cls.own_prefix, ignore_errors=True)
        cls.session.close()

    def setUp(self):
        self.restart_wine()

    def restart_wine(self):
        """A new Wine server for the prefix. A server keeps the screen size and
        the DPI that its first window found, so each run starts one of its
        own on this display. Nothing else runs in the prefix meanwhile: the
        test runs alone."""
        quiet = dict(env=self.session.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL, timeout=harness.within_limit(60))
        subprocess.run(["wineserver", "-k"], **quiet)
        subprocess.run(["wineserver", "-w"], **quiet)
        # The server outlives this call: it must hold none of the test's pipes.
        subprocess.run(["wineserver", "-p"], check=True, **quiet)

    def unpack(self, name):
        """The zip unpacked into a new folder `name`; returns the program's folder."""
        with zipfile.ZipFile(self.zip) as archive:
            files = sorted(n for n in archive.namelist() if not n.endswith("/"))
            self.assertEqual(files, ZIP_FILES)
            target = self.session.path(name)
            archive.extractall(target)
        return os.path.join(target, "skelmar-ide")

    def start(self, app_dir, workspace):
        os.makedirs(workspace)
        status = os.path.join(workspace, "..", os.path.basename(workspace) + "-status.txt")
        process = self.session.start(
            ["wine", os.path.join(app_dir, "skelmar-ide.exe")], cwd=workspace,
            extra_env={"SKELMAR_IDE_TEST_STATUS_FILE": windows_path(os.path.abspath(status))})
        self.addCleanup(harness.stop, process)
        return process, status

    def check_window(self, process, status, status_text, shot_name, scale=1.0):
        window = self.session.window_of("^" + re.escape(harness.CAPTION) + "$", timeout=90)
        self.assertRegex(self.session.xprop(window, "WM_NAME"), r'^WM_NAME\(\w+\) = "%s"$' % re.escape(harness.CAPTION))
        self.assertIn('_NET_WM_NAME(UTF8_STRING) = "%s"' % harness.CAPTION, self.session.xprop(window, "_NET_WM_NAME"))
        # Wine's X11 window is the client area; the whole window, title bar
        # included, is centred, so the client area sits centred across and
        # somewhat below the middle.
        width, height, status_height = (round(n * scale) for n in CLIENT + (STATUS_HEIGHT,))
        geometry = self.session.run(["xdotool", "getwindowgeometry", window]).stdout
        self.assertIn("Geometry: %dx%d" % (width, height), geometry)
        x, y = map(int, re.search(r"Position: (\d+),(\d+)", geometry).groups())
        self.assertEqual(x, (SCREEN[0] - width) // 2)
        self.assertTrue((SCREEN[1] - height) // 2 <= y <= (SCREEN[1] - height) // 2 + 60, geometry)

        wait_until(lambda: read_lines(status)[-1:] == [status_text], 30, "the status text %r" % status_text)
        self.assertEqual(read_lines(status), ["  ready", status_text])
        time.sleep(0.5)  # let the window paint
        shot = self.session.screenshot(shot_name)
        bottom = y + height
        # The status line: near-black with lime text from the left.
        self.assertEqual(pixel(shot, x + 3, bottom - 2), "121212")
        self.assertEqual(pixel(shot, x + width - 5, bottom - status_height), "121212")
        self.assertEqual(pixel(shot, x + width - 5, bottom - status_height - 1), "000000")
        self.assertIn("00FF00", colours(shot, x, bottom - status_height, 300, status_height))
        # The page area: black, with the message's light text near the top left.
        self.assertEqual(pixel(shot, x + width - 5, bottom - status_height - 5), "000000")
        self.assertNotEqual(colours(shot, x + 20, y + 20, 500, 60) - {"000000"}, set(), "the page message")

        code, took = self.session.close_as_window_manager(window, lambda: process.wait(harness.within_limit(10)))
        self.assertEqual(code, 0)
        self.assertLess(took, 1.0)
        print("%s: closed in %.0f ms" % (shot_name, took * 1000))

    def test_without_a_runtime_the_window_says_so_and_closes(self):
        app = self.unpack("Skelmar IDE #1")
        process, status = self.start(app, self.session.path("work space #1"))
        self.check_window(process, status, "  WebView2 runtime not installed", "windows-no-runtime")

    def test_without_the_loader_the_window_says_so_and_closes(self):
        app = self.unpack("Skelmar IDE #2")
        os.remove(os.path.join(app, "WebView2Loader.dll"))
        process, status = self.start(app, self.session.path("work space #2"))
        self.check_window(process, status, "  WebView2Loader.dll not found next to the app", "windows-no-loader")

    def test_at_150_percent_everything_is_half_as_large_again(self):
        # Wine has one DPI for the whole display, from the prefix's registry,
        # read by a new server.
        self.set_dpi(144)
        self.addCleanup(self.set_dpi, 96)
        self.restart_wine()
        app = self.unpack("Skelmar IDE #3")
        process, status = self.start(app, self.session.path("work space #3"))
        self.check_window(process, status, "  WebView2 runtime not installed", "windows-150-percent", scale=1.5)

    def set_dpi(self, dpi):
        done = subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                               "REG_DWORD", "/d", str(dpi), "/f"], env=self.session.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=harness.within_limit(60))
        self.assertEqual(done.returncode, 0)


if __name__ == "__main__":
    harness.main()
