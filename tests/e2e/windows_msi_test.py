"""The Windows installers under Wine, black box, each in one run of its life:
the per-user one (no administrator rights: the user's local programs folder,
the user's Start menu, the verbs under HKCU\\Software\\Classes, registered for
the user; refused when asked for all users) and the per-machine one
(Program Files, HKLM).

msiexec /i installs the program folder, the Start menu shortcut, Explorer's
"Open in Skelmar IDE" on a folder and on a folder's background, and the entry
in the list of installed programs (name, version, icon); each verb's command,
started as Explorer starts it (explorer_verb.exe puts the folder where the
command says %V), opens the program on that folder, as its test-only
workspace readout shows (no WebView2 runtime exists under Wine, so the tool
never runs). A rebuild at the same version replaces it; so does a build with
a higher version, after which the verbs open the program again and the Start
menu shortcut starts it in the Documents folder; the older build then refuses
to install over the newer one; msiexec /x leaves nothing of any of them.

Every wait of the test ends before CTest's limit (SKELMAR_TEST_TIME_LIMIT,
set beside it in tests/e2e/CMakeLists.txt), so a hang fails with what it
waited for."""

import json
import ntpath
import os
import re
import subprocess
import tempfile
import time
import unittest

import harness
from harness import read_lines, wait_until
from open_test import end_wine_session, native, wine_session

PROGRAM_FILES = ["NOTICE.txt", "WebView2Loader.dll", "skelmar-ide-open.exe", "skelmar-ide.exe", "skelmar-ide.ico",
                 "workspace-graph.html"]
VERBS = [r"Directory\shell\SkelmarIDE", r"Directory\Background\shell\SkelmarIDE"]
# Wine keeps every product's entry here; Windows lists a per-user product from
# its registration for the user (the Products key below) instead.
UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
USER_CLASSES = "HKCU\\Software\\Classes\\"
MACHINE_CLASSES = "HKLM\\Software\\Classes\\"
USER_PRODUCTS = "HKCU\\Software\\Microsoft\\Installer\\Products\\"
MACHINE_PRODUCTS = "HKLM\\Software\\Classes\\Installer\\Products\\"
START_MENU = "\\Microsoft\\Windows\\Start Menu\\Programs\\"
# Where each installer puts things, in the prefix's environment variables.
# "all_users": the package's ALLUSERS; "needs_elevation": whether its summary
# asks Windows for administrator rights before it starts.
# "refuses": properties that it does not install with. "start_menus": where
# its shortcut may be. Windows puts a per-machine install's shortcut into the
# Start menu of all users; Wine 8's msiexec puts it into the user's own, which
# is therefore allowed for that one alone.
SCOPES = {
    "user": {"program_dir": "%LOCALAPPDATA%\\Programs\\Skelmar IDE\\", "classes": USER_CLASSES,
             "products": USER_PRODUCTS, "start_menus": ["%APPDATA%" + START_MENU],
             "own_keys": ["HKCU\\Software\\Skelmar"], "refuses": ["ALLUSERS=1"], "all_users": None,
             "needs_elevation": False},
    "machine": {"program_dir": "%ProgramFiles%\\Skelmar IDE\\", "classes": MACHINE_CLASSES,
                "products": MACHINE_PRODUCTS, "start_menus": ["%ProgramData%" + START_MENU, "%APPDATA%" + START_MENU],
                "own_keys": [], "refuses": [], "all_users": "1", "needs_elevation": True},
}
# Seconds kept back from CTest's limit for the clean-up and the report.
RESERVE = 30


def packed_guid(code):
    """A product code as Windows Installer writes it in its own keys:
    "{2C3578E8-B3F6-...}" becomes "8E8753C2...", each part reversed."""
    g = code.strip("{}").replace("-", "")
    return g[0:8][::-1] + g[8:12][::-1] + g[12:16][::-1] + "".join(g[i + 1] + g[i] for i in range(16, 32, 2))


class Budget:
    """The test's time: each wait gets what it asks for, but never past the
    test's own end, RESERVE seconds before CTest's limit; the clean-up may
    use the reserve but for a few seconds."""

    def __init__(self):
        limit = float(os.environ.get("SKELMAR_TEST_TIME_LIMIT", "900"))
        start = time.monotonic()
        self.end = start + limit - RESERVE
        self.cleanup_end = start + limit - 5

    def wait(self, longest, cleanup=False):
        left = (self.cleanup_end if cleanup else self.end) - time.monotonic()
        return max(1.0, min(longest, left))


BUDGET = Budget()  # for the whole run: CTest's limit is for all of it


class InstallerTest(unittest.TestCase):
    def setUp(self):
        self.budget = BUDGET
        self.session, own_prefix = wine_session("msi", boot_timeout=self.budget.wait(180))
        self.addCleanup(end_wine_session, self.session, own_prefix)
        self.drive_c = os.path.join(self.session.env["WINEPREFIX"], "drive_c")
        with open(harness.build_path("packaging", "windows", "msi-build.json")) as f:
            self.build = json.load(f)
        self.installed = []  # msi files to remove again if the test fails half-way
        self.addCleanup(self.remove_leftovers)
        self.windows_env = self.prefix_environment()

    def remove_leftovers(self):
        for msi in self.installed:
            self.wine("msiexec", "/x", native(msi), "/qn", cleanup=True)

    def wine(self, *args, env=None, longest=120, cleanup=False):
        """Runs a Wine program to its end. Its output goes through files, not
        pipes: Wine's services, which it may start and which outlive it, would
        hold pipes open."""
        timeout = self.budget.wait(longest, cleanup)
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            try:
                code = subprocess.run(["wine"] + list(args), env=env or self.session.env, stdin=subprocess.DEVNULL,
                                      stdout=out, stderr=err, timeout=timeout).returncode
            except subprocess.TimeoutExpired:
                raise AssertionError("timed out after %.0fs waiting for wine %s to end" % (timeout, " ".join(args)))
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(args, code, out.read(), err.read())

    def msiexec(self, *args):
        done = self.wine("msiexec", *args)
        self.assertEqual(done.returncode, 0, "msiexec %s: %s" % (" ".join(args), done.stderr[-2000:]))

    def prefix_environment(self):
        done = self.wine("cmd", "/c", "set")
        lines = done.stdout.decode("utf-8", "replace").splitlines()
        return dict(line.strip().split("=", 1) for line in lines if "=" in line)

    def expand(self, path):
        return re.sub(r"%(\w+)%", lambda m: self.windows_env[m.group(1)], path)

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

    def the_entry(self, version):
        """The one installed-programs entry, at `version`: its product code."""
        entries = self.our_uninstall_entries()
        self.assertEqual(len(entries), 1, entries)
        (code, entry), = entries.items()
        self.assertEqual(entry["DisplayVersion"], version)
        return code

    def unix_path(self, windows_path):
        assert windows_path.startswith("C:\\"), windows_path
        return os.path.join(self.drive_c, windows_path[3:].replace("\\", "/"))

    def shortcut(self, start_menu):
        return self.expand(start_menu) + "Skelmar IDE.lnk"

    def shortcuts(self):
        found = []
        for folder, _, files in os.walk(self.drive_c):
            found += [os.path.join(folder, f) for f in files if f.lower() == "skelmar ide.lnk"]
        return found

    def build_msi(self, package, version, name):
        out = self.session.path(name)
        command = self.build["build"] + ["-D", "WXS=" + package["wxs"], "-D", "VERSION=" + version, "-D", "OUT=" + out,
                                         "-P", self.build["script"]]
        done = subprocess.run(command, cwd=self.build["stage"], capture_output=True, text=True,
                              timeout=self.budget.wait(60))
        self.assertEqual(done.returncode, 0, done.stderr)
        return out

    def opened_workspace(self, name, start):
        """Starts the program with `start` (a Wine command line); returns the
        workspace folder that it took, then closes it."""
        workspace_file = self.session.path("workspace-%s.txt" % name)
        env = dict(self.session.env, SKELMAR_IDE_TEST_WORKSPACE_FILE=native(workspace_file))
        done = self.wine(*start, env=env)
        self.assertEqual(done.returncode, 0, "%s ends with 0 once the program is started" % name)
        window = self.session.window_of("^" + re.escape(harness.CAPTION) + "$", timeout=self.budget.wait(90))
        took = wait_until(lambda: read_lines(workspace_file), self.budget.wait(30), "the workspace readout")
        self.session.close_as_window_manager(
            window, lambda: wait_until(lambda: self.session.run(["xdotool", "getwindowname", window]).returncode,
                                       self.budget.wait(20), "the window to close"))
        return took

    def check_installed(self, scope):
        """The program folder, the shortcut and the verbs of an install."""
        program_dir = self.expand(scope["program_dir"])
        self.assertEqual(sorted(os.listdir(self.unix_path(program_dir))), PROGRAM_FILES)
        self.assertIn(self.shortcuts(), [[self.unix_path(self.shortcut(folder))] for folder in scope["start_menus"]])
        for verb in VERBS:
            self.assertEqual(self.reg(scope["classes"] + verb),
                             {"(Default)": ("REG_SZ", "Open in Skelmar IDE"),
                              "Icon": ("REG_SZ", program_dir + "skelmar-ide.ico")}, verb)
            self.assertEqual(self.reg(scope["classes"] + verb + "\\command"),
                             {"(Default)": ("REG_SZ", '"%sskelmar-ide-open.exe" "%%V"' % program_dir)}, verb)
        other_classes = MACHINE_CLASSES if scope["classes"] == USER_CLASSES else USER_CLASSES
        for verb in VERBS:
            self.assertIsNone(self.reg(other_classes + verb), verb)

    def check_verbs_open(self, label):
        """Explorer's verbs open the program on the folder: one with a blank
        and a '#' from the folder's menu, a drive's root (which reaches the
        program as Z:" by the command-line convention) from the background."""
        folder = self.session.path("work space #%s" % label)
        os.makedirs(folder)
        verb = harness.build_path("tests", "explorer_verb.exe")
        self.assertEqual(self.opened_workspace("folder-" + label, [verb, VERBS[0], native(folder)]), [native(folder)])
        self.assertEqual(self.opened_workspace("background-" + label, [verb, VERBS[1], "Z:\\"]), ["Z:\\"])

    def check_context(self, msi, scope):
        """What the package says of its installation context: ALLUSERS, and
        the summary's word count, whose bit 3 says that no elevation is
        needed (msiinfo calls that field "Source")."""
        msiinfo = self.build["msiinfo"]
        properties = subprocess.run([msiinfo, "export", msi, "Property"], capture_output=True, text=True,
                                    check=True, timeout=self.budget.wait(30)).stdout
        all_users = re.search(r"^ALLUSERS\t(.*)$", properties, re.M)
        self.assertEqual(all_users and all_users.group(1), scope["all_users"])
        summary = subprocess.run([msiinfo, "suminfo", msi], capture_output=True, text=True, check=True,
                                 timeout=self.budget.wait(30)).stdout
        word_count = int(re.search(r"^Source: (\d+)", summary, re.M).group(1))
        self.assertEqual(not word_count & 8, scope["needs_elevation"], summary)

    def test_per_user(self):
        self.check_life("user")

    def test_per_machine(self):
        self.check_life("machine")

    def check_life(self, name):
        package, scope = self.build["packages"][name], SCOPES[name]
        version = self.build["version"]
        first = package["msi"]
        self.check_context(first, scope)
        programs_folder = self.unix_path(ntpath.dirname(self.expand(scope["program_dir"]).rstrip("\\")))
        programs_folder_existed = os.path.isdir(programs_folder)
        self.installed.append(first)
        for refused_property in scope["refuses"]:
            refused = self.wine("msiexec", "/i", native(first), refused_property, "/qn")
            self.assertNotEqual(refused.returncode, 0, refused_property)
            self.assertEqual(self.our_uninstall_entries(), {}, refused_property)
            self.assertFalse(os.path.exists(self.unix_path(self.expand(scope["program_dir"]))), refused_property)
        self.msiexec("/i", native(first), "/qn")
        self.check_installed(scope)

        # The list of installed programs: name, version, icon, registered in
        # the install's own context only.
        first_code = self.the_entry(version)
        other_products = MACHINE_PRODUCTS if scope["products"] == USER_PRODUCTS else USER_PRODUCTS
        self.assertIsNone(self.reg(other_products + packed_guid(first_code)))
        # Its icon, as the list of installed programs finds it for an MSI
        # product: the ProductIcon of the product's Installer key, a copy of
        # ARPPRODUCTICON that the install keeps.
        product = self.reg(scope["products"] + packed_guid(first_code))
        self.assertIsNotNone(product)
        self.assertEqual(product.get("ProductName"), ("REG_SZ", "Skelmar IDE"))
        icon = product.get("ProductIcon", ("", ""))[1]
        self.assertTrue(icon.lower().endswith(".ico"), product)
        with open(self.unix_path(icon), "rb") as f:
            self.assertEqual(f.read(4), b"\0\0\1\0", "an .ico file")
        self.check_verbs_open("1")

        # A rebuild at the same version replaces the installed one: one entry.
        rebuild = self.build_msi(package, version, "rebuild.msi")
        self.installed.append(rebuild)
        self.msiexec("/i", native(rebuild), "/qn")
        rebuild_code = self.the_entry(version)
        self.assertNotEqual(rebuild_code, first_code)
        self.check_installed(scope)

        # A newer build replaces it; its verbs and shortcut work.
        newer_version = re.sub(r"(\d+)$", lambda m: str(int(m.group(1)) + 1), version)
        newer = self.build_msi(package, newer_version, "newer.msi")
        self.installed.append(newer)
        self.msiexec("/i", native(newer), "/qn")
        newer_code = self.the_entry(newer_version)
        self.check_installed(scope)
        self.check_verbs_open("2")
        shortcut, = [self.shortcut(folder) for folder in scope["start_menus"]
                     if os.path.exists(self.unix_path(self.shortcut(folder)))]
        self.assertEqual(self.opened_workspace("shortcut", ["start", shortcut]),
                         [self.expand("%USERPROFILE%\\Documents")])

        # The older build refuses to replace the newer one.
        refused = self.wine("msiexec", "/i", native(first), "/qn")
        self.assertNotEqual(refused.returncode, 0)
        self.assertEqual(self.the_entry(newer_version), newer_code)

        # Removing it leaves nothing behind.
        self.msiexec("/x", native(newer), "/qn")
        self.installed = []
        program_dir = self.unix_path(self.expand(scope["program_dir"]))
        self.assertFalse(os.path.exists(program_dir), os.listdir(program_dir) if os.path.exists(program_dir) else "")
        self.assertEqual(os.path.isdir(programs_folder), programs_folder_existed, programs_folder)
        self.assertEqual(self.shortcuts(), [])
        for verb in VERBS:
            for classes in ("HKCR\\", USER_CLASSES, MACHINE_CLASSES):
                self.assertIsNone(self.reg(classes + verb), classes + verb)
        for key in scope["own_keys"]:
            self.assertIsNone(self.reg(key), key)
        self.assertEqual(self.our_uninstall_entries(), {})
        for code in (first_code, rebuild_code, newer_code):
            for products in (USER_PRODUCTS, MACHINE_PRODUCTS):
                self.assertIsNone(self.reg(products + packed_guid(code)))
        self.assertFalse(os.path.exists(self.unix_path(icon)), icon)
        print("msi_bytes_%s: %d" % (name, os.path.getsize(first)))


if __name__ == "__main__":
    harness.main()
