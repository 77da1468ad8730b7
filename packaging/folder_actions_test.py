"""The folder-action files (folder-actions/README.md) as their file managers
read them, from this build's configured copies:

- each parses as GLib reads key files (key_file_read, built here), which is
  how libfm, Caja and Nemo read them; KIO's reader takes the same syntax;
- each applies to folders and to nothing else, in the keys its reader uses
  for that, and offers itself for one selected folder;
- its Exec line, expanded the way its reader expands it for a folder whose
  name holds blanks, quotes, '#', '$' and '%', runs skelmar-ide-open with
  that folder as its one argument. The desktop-entry readers (libfm, Caja,
  KIO) put the path in as one argument where a field code stands alone; Nemo
  pastes the path into the line with every special character behind a
  backslash, then splits the line as a shell would."""

import argparse
import os
import re
import shlex
import subprocess
import sys
import unittest

ARGS = None

FOLDER = "/home/user/work space #1/it's \"quoted\" $HOME 100%"


def read_key_file(path):
    """{group: {key: value}} as GLib reads the file; fails the test with
    GLib's message when it does not parse."""
    done = subprocess.run([ARGS.key_file_read, path], capture_output=True, text=True)
    if done.returncode != 0:
        raise AssertionError("does not parse: " + done.stderr.strip())
    groups = {}
    for line in done.stdout.splitlines():
        group, key, value = line.split("\t", 2)
        groups.setdefault(group, {})[key] = value
    return groups


def string_list(value):
    """A key file's list: ';'-separated, a trailing ';' allowed."""
    return [item for item in value.split(";") if item]


def expand_as_desktop_entry(exec_line, path):
    """The Exec rules of desktop entries: the line is split into arguments
    first; a field code that is a whole argument becomes one argument; a field
    code inside another argument is not allowed."""
    argv = []
    for arg in shlex.split(exec_line):
        if arg in ("%f", "%F"):
            argv.append(path)
        elif re.search(r"%[^%]", arg):
            raise AssertionError("a field code inside an argument: %r" % arg)
        else:
            argv.append(arg.replace("%%", "%"))
    return argv


def expand_as_nemo(exec_line, path):
    """Nemo pastes the selected path in place of %F, each character a shell
    treats specially behind a backslash, then splits the line like a shell."""
    escaped = re.sub(r"([^A-Za-z0-9_./,:+@=-])", r"\\\1", path)
    assert "%F" in exec_line, exec_line
    return shlex.split(exec_line.replace("%F", escaped))


class FolderActionsTest(unittest.TestCase):
    def action(self, name):
        return read_key_file(os.path.join(ARGS.build_dir, "packaging", "folder-actions", name))

    def assert_runs_the_opener(self, argv):
        self.assertEqual(argv, ["skelmar-ide-open", FOLDER])

    def test_file_manager_action(self):
        """libfm (PCManFM), Caja: the freedesktop.org file-manager actions."""
        groups = self.action("file-manager-action.desktop")
        entry = groups["Desktop Entry"]
        self.assertEqual(entry["Type"], "Action")
        self.assertTrue(entry["Name"])
        profiles = string_list(entry["Profiles"])
        self.assertTrue(profiles)
        for profile in profiles:
            with self.subTest(profile=profile):
                group = groups["X-Action-Profile " + profile]
                self.assertEqual(string_list(group["MimeTypes"]), ["inode/directory"])
                self.assertEqual(group["SelectionCount"], "=1")
                self.assert_runs_the_opener(expand_as_desktop_entry(group["Exec"], FOLDER))

    def test_kio_service_menu(self):
        """Dolphin and KDE's file dialogs."""
        groups = self.action("kio-servicemenu.desktop")
        entry = groups["Desktop Entry"]
        self.assertEqual(entry["Type"], "Service")
        self.assertIn("KonqPopupMenu/Plugin", string_list(entry["X-KDE-ServiceTypes"]))
        self.assertEqual(string_list(entry["MimeType"]), ["inode/directory"])
        actions = string_list(entry["Actions"])
        self.assertTrue(actions)
        for action in actions:
            with self.subTest(action=action):
                group = groups["Desktop Action " + action]
                self.assertTrue(group["Name"])
                self.assert_runs_the_opener(expand_as_desktop_entry(group["Exec"], FOLDER))

    def test_nemo_action(self):
        """Nemo: its own group, folders by the extension "dir"."""
        groups = self.action("nemo-action.nemo_action")
        self.assertEqual(list(groups), ["Nemo Action"])
        action = groups["Nemo Action"]
        self.assertTrue(action["Name"])
        self.assertEqual(string_list(action["Extensions"]), ["dir"])
        self.assertNotIn("Mimetypes", action)
        self.assertEqual(action["Selection"].lower(), "s")
        self.assertNotIn("Quote", action)  # the escaping above is what Nemo does without one
        self.assert_runs_the_opener(expand_as_nemo(action["Exec"], FOLDER))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--key-file-read", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
