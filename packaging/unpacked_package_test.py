"""The Debian package unpacked with dpkg-deb -x into a temporary root: its
files and control fields, then the end-to-end demo (sign-in, clone, graph,
diff, commit, pull, close) against the unpacked program reached through its
bin/ link, so it must find its page and its tool in its own folder.

    python3 packaging/unpacked_package_test.py --deb build-package/skelmar-ide_*.deb \
        --build-dir build --source-dir .
(--build-dir: a configured build with the e2e helpers, for build/tests/wm_close.)"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, HERE)

import demo_test  # noqa: E402
import folder_default_test  # noqa: E402
import harness  # noqa: E402

DEB = None   # the package file
ROOT = None  # where it is unpacked
PROGRAM_DIR = "usr/lib/skelmar-ide"


def control(field):
    return subprocess.run(["dpkg-deb", "-f", DEB, field], capture_output=True, text=True,
                          check=True).stdout.strip()


def project_version():
    with open(os.path.join(HERE, "..", "CMakeLists.txt")) as f:
        return re.search(r"^project\(\S+ VERSION (\S+)", f.read(), re.M).group(1)


def page_imported_packages():
    """The npm packages the page's code imports: what its bundle holds of node_modules,
    whichever of package.json's lists names them."""
    src = os.path.join(HERE, "..", "page", "src")
    names = set()
    for name in os.listdir(src):
        if not name.endswith((".js", ".css")):
            continue
        with open(os.path.join(src, name)) as f:
            code = f.read()
        # import ... from "x", export ... from "x", import "x", and CSS's @import "x"
        pattern = r"""^\s*(?:(?:import|export)\b[^;'"]*?\bfrom|import|@import)\s*['"]([^'"]+)['"]"""
        for spec in re.findall(pattern, code, re.M):
            if spec.startswith((".", "/")):
                continue
            parts = spec.split("/")
            names.add("/".join(parts[:2]) if spec.startswith("@") else parts[0])
    return names


class PackageContentsTest(unittest.TestCase):
    def setUp(self):
        listing = subprocess.run(["dpkg-deb", "-c", DEB], capture_output=True, text=True,
                                 check=True).stdout.splitlines()
        # "-rwxr-xr-x root/root 123 2026-12-17 04:40 ./usr/bin/x -> target"
        self.entries = {}
        for line in listing:
            mode, owner, _size, _day, _time, rest = line.split(None, 5)
            path = rest.split(" -> ")[0]
            self.entries[path[2:].rstrip("/")] = (mode, owner)

    def test_files_and_their_modes(self):
        apps = os.listdir(os.path.join(ROOT, "usr/share/applications"))
        self.assertEqual(len(apps), 1, apps)
        app_id = apps[0][:-len(".desktop")]
        expected = {
            "usr/bin/skelmar-ide": "l",
            "usr/bin/skelmar-ide-open": "l",
            PROGRAM_DIR + "/skelmar-ide": "-rwxr-xr-x",
            PROGRAM_DIR + "/skelmar-ide-open": "-rwxr-xr-x",
            PROGRAM_DIR + "/skelmar": "-rwxr-xr-x",
            PROGRAM_DIR + "/workspace-graph.html": "-rw-r--r--",
            "usr/share/applications/%s.desktop" % app_id: "-rw-r--r--",
            "usr/share/icons/hicolor/scalable/apps/%s.svg" % app_id: "-rw-r--r--",
            "usr/share/metainfo/%s.metainfo.xml" % app_id: "-rw-r--r--",
            "usr/share/man/man1/skelmar-ide.1.gz": "-rw-r--r--",
            "usr/share/man/man1/skelmar-ide-open.1.gz": "-rw-r--r--",
            "usr/share/file-manager/actions/%s.open-folder.desktop" % app_id: "-rw-r--r--",
            "usr/share/kio/servicemenus/%s.open-folder.desktop" % app_id: "-rw-r--r--",
            "usr/share/nemo/actions/%s.open-folder.nemo_action" % app_id: "-rw-r--r--",
            "usr/share/doc/skelmar-ide/copyright": "-rw-r--r--",
            "usr/share/doc/skelmar-ide/changelog.gz": "-rw-r--r--",
            "usr/share/lintian/overrides/skelmar-ide": "-rw-r--r--",
        }
        files = {p: m for p, (m, _) in self.entries.items() if not m.startswith("d")}
        self.assertEqual(sorted(files), sorted(expected), "exactly these files, nothing else")
        for path, mode in expected.items():
            self.assertTrue(files[path].startswith(mode), "%s is %s" % (path, files[path]))
        for path, (mode, owner) in self.entries.items():
            self.assertEqual(owner, "root/root", path)
            if mode.startswith("d"):
                self.assertEqual(mode, "drwxr-xr-x", path)

        # The desktop entry, its icon and the metadata name one another.
        with open(os.path.join(ROOT, "usr/share/applications", apps[0])) as f:
            entry = f.read()
        self.assertIn("\nIcon=%s\n" % app_id, entry)
        self.assertIn("\nExec=skelmar-ide-open %f\n", entry)
        with open(os.path.join(ROOT, "usr/share/metainfo/%s.metainfo.xml" % app_id)) as f:
            metainfo = f.read()
        self.assertIn("<id>%s</id>" % app_id, metainfo)
        self.assertIn('<launchable type="desktop-id">%s.desktop</launchable>' % app_id, metainfo)
        self.assertIn('<release version="%s" ' % project_version(), metainfo)

    def test_bin_links_are_relative_and_reach_the_programs(self):
        for program in ("skelmar-ide", "skelmar-ide-open"):
            link = os.path.join(ROOT, "usr/bin", program)
            self.assertTrue(os.path.islink(link))
            target = os.readlink(link)
            self.assertFalse(os.path.isabs(target), target)
            self.assertEqual(os.path.realpath(link), os.path.realpath(os.path.join(ROOT, PROGRAM_DIR, program)))

    def test_installing_leaves_the_default_folder_handler_alone(self):
        folder_default_test.check_share(self, os.path.join(ROOT, "usr/share"))

    def test_control_fields(self):
        self.assertEqual(control("Package"), "skelmar-ide")
        self.assertEqual(control("Version"), project_version())
        self.assertEqual(control("Section"), "devel")
        self.assertRegex(control("Maintainer"), r"^[^<>]+ <[^<>@\s]+@[^<>@\s]+>$")
        depends = [d.strip() for d in control("Depends").split(",")]
        self.assertIn("git", depends)
        # Computed by dpkg-shlibdeps from the programs: versioned library packages.
        for library in ("libc6", "libstdc++6", "libglib2.0-0", "libgtk-3-0", "libwebkit2gtk-4.1-0"):
            self.assertTrue(any(re.fullmatch(re.escape(library) + r" \(>= [^)]+\)", d) for d in depends),
                            "%s in %s" % (library, depends))

    def test_copyright_names_what_the_page_bundles(self):
        with open(os.path.join(ROOT, "usr/share/doc/skelmar-ide/copyright")) as f:
            copyright_text = f.read()
        bundled = page_imported_packages()
        # Every package the page bundles has its stanza, and no stanza names
        # a package that is no longer bundled.
        named = set(re.findall(r"\nFiles: page/node_modules/([^/\n]+)/\*\n", copyright_text))
        self.assertEqual(named, bundled)


class UnpackedDemoTest(demo_test.DemoTest):
    """The demo, with the host started through the unpacked usr/bin link."""

    def setUp(self):
        super().setUp()
        exe = harness.wait_until(lambda: self._exe(), 10, "the host's /proc entry")
        self.assertEqual(os.path.realpath(exe), os.path.realpath(os.path.join(ROOT, PROGRAM_DIR, "skelmar-ide")))

    def _exe(self):
        try:
            return os.readlink("/proc/%d/exe" % self.host.pid)
        except OSError:
            return None


def main():
    global DEB, ROOT
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--deb", required=True)
    args, rest = parser.parse_known_args()
    DEB = os.path.abspath(args.deb)
    ROOT = tempfile.mkdtemp(prefix="skelmar-unpacked-")
    try:
        subprocess.run(["dpkg-deb", "-x", DEB, ROOT], check=True)
        sys.argv = [sys.argv[0]] + rest + ["--program", os.path.join(ROOT, "usr/bin/skelmar-ide")]
        harness.main()
    finally:
        shutil.rmtree(ROOT, ignore_errors=True)


if __name__ == "__main__":
    main()
