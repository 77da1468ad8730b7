"""Installing skelmar-ide never makes it the program that opens a folder.

On a desktop that has set no default for inode/directory, GLib takes the
first application that declares the type, in the order of the MIME cache that
update-desktop-database writes, and that order is by the entries' names: an
org.skelmar.ide.desktop declaring inode/directory comes before a file manager
named pcmanfm.desktop or thunar.desktop and would then open every folder.

The check, in a hermetic data folder that stands for /usr/share: a stand-in
file manager's entry for inode/directory, no default set, `gio mime
inode/directory` before and after our share/ files are put beside it (with
update-desktop-database each time) names the same default handler. One
stand-in name sorts before ours, the others after it.

    python3 packaging/folder_default_test.py --build-dir build   (installs the build into a temporary prefix)
The package tests run the same check on the unpacked package (check_share)."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

STAND_INS = ["files-stand-in.desktop", "pcmanfm.desktop", "thunar.desktop", "zzz-file-manager.desktop"]


def default_handler(data_dir, home):
    """The default handler `gio mime` names for inode/directory, with only
    `data_dir` (and an empty user data folder `home`) to look in. The bin/
    beside it comes first on PATH, so that our entry's TryExec finds the
    program there, as it does once installed: an entry whose TryExec is
    missing counts for nothing."""
    path = os.path.join(os.path.dirname(data_dir), "bin") + ":" + os.environ.get("PATH", "/usr/bin:/bin")
    env = {"PATH": path, "HOME": home, "XDG_DATA_DIRS": data_dir,
           "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CONFIG_HOME": os.path.join(home, "config"),
           "XDG_CONFIG_DIRS": os.path.join(home, "etc"), "XDG_CURRENT_DESKTOP": "", "LANG": "C.UTF-8"}
    out = subprocess.run(["gio", "mime", "inode/directory"], env=env, capture_output=True, text=True)
    match = re.search(r"^Default application for .inode/directory.: (\S+)$", out.stdout, re.M)
    return match.group(1) if match else None


def update_cache(data_dir):
    subprocess.run(["update-desktop-database", os.path.join(data_dir, "applications")], check=True)


def check_share(test, share):
    """Asserts, for each stand-in file manager, that installing the files of
    `share` (an installed share/ folder) leaves the default folder handler as
    it was."""
    for stand_in in STAND_INS:
        with test.subTest(file_manager=stand_in):
            root = tempfile.mkdtemp(prefix="skelmar-folder-default-")
            try:
                data = os.path.join(root, "usr", "share")
                home = os.path.join(root, "home")
                os.makedirs(os.path.join(data, "applications"))
                os.makedirs(home)
                with open(os.path.join(data, "applications", stand_in), "w") as f:
                    f.write("[Desktop Entry]\nType=Application\nName=Files\nExec=true %U\n"
                            "MimeType=inode/directory;\n")
                update_cache(data)
                before = default_handler(data, home)
                test.assertEqual(before, stand_in)
                # Our install: every file of share/ beside the stand-in's, and
                # bin/ (the programs the entries run) beside share/.
                shutil.copytree(share, data, dirs_exist_ok=True, symlinks=True)
                shutil.copytree(os.path.join(share, "..", "bin"), os.path.join(data, "..", "bin"))
                update_cache(data)
                test.assertEqual(default_handler(data, home), before)
            finally:
                shutil.rmtree(root, ignore_errors=True)


def check_catches_a_declared_folder_type(test, share):
    """The check itself: an entry of ours that declared inode/directory
    would take the default from the stand-ins that sort after it."""
    root = tempfile.mkdtemp(prefix="skelmar-folder-default-")
    try:
        entries = [n for n in os.listdir(os.path.join(share, "applications")) if n.endswith(".desktop")]
        test.assertEqual(len(entries), 1, entries)
        with open(os.path.join(share, "applications", entries[0])) as f:
            entry = f.read()
        test.assertNotIn("MimeType=", entry)
        data = os.path.join(root, "usr", "share")
        home = os.path.join(root, "home")
        os.makedirs(os.path.join(data, "applications"))
        os.makedirs(home)
        with open(os.path.join(data, "applications", "pcmanfm.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Files\nExec=true %U\nMimeType=inode/directory;\n")
        with open(os.path.join(data, "applications", entries[0]), "w") as f:
            f.write(entry + "MimeType=inode/directory;\n")
        shutil.copytree(os.path.join(share, "..", "bin"), os.path.join(data, "..", "bin"))
        update_cache(data)
        test.assertEqual(default_handler(data, home), entries[0])
    finally:
        shutil.rmtree(root, ignore_errors=True)


class FolderDefaultTest(unittest.TestCase):
    SHARE = None

    def test_install_leaves_the_default_folder_handler_alone(self):
        check_share(self, self.SHARE)

    def test_a_declared_folder_type_would_be_caught(self):
        check_catches_a_declared_folder_type(self, self.SHARE)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    args, rest = parser.parse_known_args()
    prefix = tempfile.mkdtemp(prefix="skelmar-folder-default-install-")
    try:
        subprocess.run(["cmake", "--install", args.build_dir, "--prefix", os.path.join(prefix, "usr")], check=True,
                       stdout=subprocess.DEVNULL)
        FolderDefaultTest.SHARE = os.path.join(prefix, "usr", "share")
        unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
    finally:
        shutil.rmtree(prefix, ignore_errors=True)


if __name__ == "__main__":
    main()
