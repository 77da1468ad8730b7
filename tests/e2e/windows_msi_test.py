"""The Windows installer under Wine, black box, in one run of its life:
msiexec /i installs the program folder, the Start menu shortcut, Explorer's
"Open in Skelmar IDE" on a folder and on a folder's background, and the entry
in the list of installed programs (name, version, icon); each verb's command,
started as Explorer starts it (explorer_verb.exe puts the folder where the
command says %V), opens the program on that folder, as its test-only
workspace readout shows (no WebView2 runtime exists under Wine, so the tool
never runs); a build with a higher version installed over it replaces it;
msiexec /x leaves nothing of either behind."""

import json
import os
import re
import subprocess
import tempfile
import unittest

import harness
from harness import read_lines, wait_until
from open_test import end_wine_session, native, wine_session

PROGRAM_FILES = ["NOTICE.txt", "WebView2Loader.dll", "skelmar-ide-open.exe", "skelmar-ide.exe", "skelmar-ide.ico",
                 "workspace-graph.html"]
VERBS = [r"Directory\shell\SkelmarIDE", r"Directory\Background\shell\SkelmarIDE"]
UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
INSTALL_DIR = r"C:\Program Files\Skelmar IDE" + "\\"
PRODUCTS = "HKLM\\Software\\Classes\\Installer\\Products\\"


def packed_guid(code):
    """A product code as Windows Installer writes it in its own keys:
    "{2C3578E8-B3F6-...}" becomes "8E8753C2...", each part reversed."""
    g = code.strip("{}").replace("-", "")
    return g[0:8][::-1] + g[8:12][::-1] + g[12:16][::-1] + "".join(g[i + 1] + g[i] for i in range(16, 32, 2))


class InstallerTest(unittest.TestCase):
    def setUp(self):
        self.session, own_prefix = wine_session("msi")
        self.addCleanup(end_wine_session, self.session, own_prefix)
        self.drive_c = os.path.join(self.session.env["WINEPREFIX"], "drive_c")
        with open(harness.build_path("packaging", "windows", "msi-build.json")) as f:
            self.build = json.load(f)
        self.installed = []  # msi files to remove again if the test fails half-way
        self.addCleanup(self.remove_leftovers)

    def remove_leftovers(self):
        for msi in self.installed:
            self.wine("msiexec", "/x", native(msi), "/qn")

    def wine(self, *args, env=None):
        """Runs a Wine program to its end. Its output goes through files, not
        pipes: Wine's services, which it may start and which outlive it, would
        hold pipes open."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            code = subprocess.run(["wine"] + list(args), env=env or self.session.env, stdin=subprocess.DEVNULL,
                                  stdout=out, stderr=err, timeout=180).returncode
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(args, code, out.read(), err.read())

    def msiexec(self, *args):
        done = self.wine("msiexec", *args)
        self.assertEqual(done.returncode, 0, "msiexec %s: %s" % (" ".join(args), done.stderr[-2000:]))

    def reg(self, key, *args):
        """`reg query` of a key: its values as {name: (type, data)}, or None
        when the key does not exist."""
        done = self.wine("reg", "query", key, *args)
        if done.returncode != 0:
            return None
        values = {}
        for line in done.stdout.decode("utf-8", "replace").splitlines():
            match = re.match(r"^    (.*?)    (REG_\w+)    ?(.*)$", line)
            if match:
                values[match.group(1)] = (match.group(2), match.group(3))
        return values

    def our_uninstall_entries(self):
        """{product code: values} of the installed-programs entries named Skelmar IDE."""
        done = self.wine("reg", "query", UNINSTALL, "/s")
        entries, key = {}, None
        for line in done.stdout.decode("utf-8", "replace").splitlines():
            if line.startswith("HKEY_"):
                key = line.rsplit("\\", 1)[-1]
                continue
            match = re.match(r"^    (.*?)    (REG_\w+)    ?(.*)$", line)
            if match and key:
                entries.setdefault(key, {})[match.group(1)] = match.group(3)
        return {k: v for k, v in entries.items() if v.get("DisplayName") == "Skelmar IDE"}

    def unix_path(self, windows_path):
        assert windows_path.startswith("C:\\"), windows_path
        return os.path.join(self.drive_c, windows_path[3:].replace("\\", "/"))

    def shortcuts(self):
        found = []
        for folder, _, files in os.walk(self.drive_c):
            found += [os.path.join(folder, f) for f in files if f.lower() == "skelmar ide.lnk"]
        return found

    def build_msi(self, version):
        out = self.session.path("skelmar-ide-%s-x64.msi" % version)
        done = subprocess.run([self.build["wixl"], "-D", "Version=" + version, "-o", out] + self.build["args"],
                              cwd=self.build["stage"], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        return out

    def open_with_verb(self, verb, folder, name):
        """Runs the verb on `folder` (a Windows path) as Explorer does;
        returns the workspace folder the program took, then closes it."""
        workspace_file = self.session.path("workspace-%s.txt" % name)
        env = dict(self.session.env, SKELMAR_IDE_TEST_WORKSPACE_FILE=native(workspace_file))
        done = self.wine(harness.build_path("tests", "explorer_verb.exe"), verb, folder, env=env)
        self.assertEqual(done.returncode, 0, "the verb's command ends with 0 once the program is started")
        window = self.session.window_of("^" + re.escape(harness.CAPTION) + "$", timeout=90)
        took = wait_until(lambda: read_lines(workspace_file), 30, "the workspace readout")
        self.session.close_as_window_manager(
            window, lambda: wait_until(lambda: self.session.run(["xdotool", "getwindowname", window]).returncode,
                                       20, "the window to close"))
        return took

    def test_install_open_upgrade_uninstall(self):
        version = self.build["version"]
        first = self.build["msi"]
        self.assertTrue(os.path.basename(first) == "skelmar-ide-%s-x64.msi" % version, first)
        self.installed.append(first)
        self.msiexec("/i", native(first), "/qn")

        # The program folder holds exactly the program's files.
        program_dir = self.unix_path(INSTALL_DIR)
        self.assertEqual(sorted(os.listdir(program_dir)), PROGRAM_FILES)
        self.assertEqual(len(self.shortcuts()), 1, "one Start menu shortcut")
        self.assertIn("Start Menu", self.shortcuts()[0])
        # The folder verbs: a name, an icon and the command.
        for verb in VERBS:
            self.assertEqual(self.reg("HKCR\\" + verb), {"(Default)": ("REG_SZ", "Open in Skelmar IDE"),
                                                        "Icon": ("REG_SZ", INSTALL_DIR + "skelmar-ide.ico")})
            self.assertEqual(self.reg("HKCR\\" + verb + "\\command"),
                             {"(Default)": ("REG_SZ", '"%sskelmar-ide-open.exe" "%%V"' % INSTALL_DIR)})
        # The list of installed programs: name, version, icon.
        entries = self.our_uninstall_entries()
        self.assertEqual(len(entries), 1, entries)
        (first_code, entry), = entries.items()
        self.assertEqual(entry["DisplayVersion"], version)
        # Its icon, as the list of installed programs finds it for an MSI
        # product: the ProductIcon of the product's Installer key, a copy of
        # ARPPRODUCTICON that the install keeps.
        product = self.reg(PRODUCTS + packed_guid(first_code))
        self.assertIsNotNone(product)
        icon = product.get("ProductIcon", ("", ""))[1]
        self.assertTrue(icon.lower().endswith(".ico"), product)
        with open(self.unix_path(icon), "rb") as f:
            self.assertEqual(f.read(4), b"\0\0\1\0", "an .ico file")

        # Explorer's verbs open the program on the folder: one with a blank and
        # a '#' from the folder's menu, a drive's root (which reaches the
        # program as Z:" by the command-line convention) from the background.
        folder = self.session.path("work space #3")
        os.makedirs(folder)
        self.assertEqual(self.open_with_verb(VERBS[0], native(folder), "folder"), [native(folder)])
        self.assertEqual(self.open_with_verb(VERBS[1], "Z:\\", "background"), ["Z:\\"])

        # A newer build replaces this one.
        newer_version = re.sub(r"(\d+)$", lambda m: str(int(m.group(1)) + 1), version)
        newer = self.build_msi(newer_version)
        self.installed.append(newer)
        self.msiexec("/i", native(newer), "/qn")
        entries = self.our_uninstall_entries()
        self.assertEqual(len(entries), 1, entries)
        (code, entry), = entries.items()
        self.assertNotEqual(code, first_code)
        self.assertEqual(entry["DisplayVersion"], newer_version)
        self.assertEqual(sorted(os.listdir(program_dir)), PROGRAM_FILES)
        self.assertEqual(len(self.shortcuts()), 1)

        # Removing it leaves nothing behind.
        self.msiexec("/x", native(newer), "/qn")
        self.installed = []
        self.assertFalse(os.path.exists(program_dir), os.listdir(program_dir) if os.path.exists(program_dir) else "")
        self.assertEqual(self.shortcuts(), [])
        for verb in VERBS:
            self.assertIsNone(self.reg("HKCR\\" + verb), verb)
            self.assertIsNone(self.reg("HKLM\\Software\\Classes\\" + verb), verb)
        self.assertEqual(self.our_uninstall_entries(), {})
        for code in (first_code, code):
            self.assertIsNone(self.reg(PRODUCTS + packed_guid(code)))
        self.assertFalse(os.path.exists(self.unix_path(icon)), icon)
        print("msi_bytes: %d" % os.path.getsize(first))


if __name__ == "__main__":
    harness.main()
