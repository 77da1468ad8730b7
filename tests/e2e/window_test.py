"""The built program, black box: copied with a driver page of the tests' own
and the test tool as `skelmar` into a folder whose name needs care in a URI;
its window's properties; and closing it while a tool runs."""

import json
import os
import re
import shutil
import time
import unittest

import harness
from harness import colours, pixel, read_lines, wait_until

PIECE = "\x01"  # where the test tool flushes and waits again

LIST = '{"workspaces":[{"id":"ws-1","name":"One"},{"id":"ws 2","name":"Two"}]}'
DIRTY = '{"nodes":[{"id":"a","dirty":true}]}'
MISSING = '{"nodes":[{"id":"b","missing":true}]}'
HERE = '{"workspace":"here","nodes":[]}'
DIFF = '{"files":[{"path":"a.txt"}]}'

# prefix, delay in ms, exit status, reply: the first matching prefix answers.
SCENARIO = [
    ("workspace list --json", 0, 0, "log line\n" + LIST + "\n"),
    ("workspace status ws-1 --json", 0, 0, DIRTY),
    ("workspace status ws 2 --json", 0, 0, MISSING),
    ("workspace status ws 3 --json", 0, 1, "error: please login first\n"),
    ("workspace status --json", 0, 0, HERE),
    ("login --token", 0, 0, "Login successful\n"),
    ("workspace update", 0, 0, "Already up to date\nSummary: 0 updated\n"),
    ("workspace commit -m", 0, 0, "Summary: 1 committed\n"),
    ("workspace diff --json", 0, 0, "diff follows\n" + DIFF + "\n"),
    ("workspace clone ws-1", 150, 0,
     "[1/2] fetch\n" + PIECE + "[2/2] checkout\n" + PIECE + "Summary: cloned ws-1\n"),
    ("workspace Build It", 0, 0, "\n  built: 3 targets\nmore\n"),
]



def escape_field(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r")
            .replace("\n", "\\n"))


def write_scenario(path, rules):
    with open(path, "w") as f:
        for prefix, delay, status, reply in rules:
            f.write("%s\t%d\t%d\t1\t%s\n" % (escape_field(prefix), delay, status, escape_field(reply)))


def tool_calls(log):
    """The test tool's calls: (arguments, working folder), in order."""
    calls = []
    for line in read_lines(log):
        args, _, cwd = line.partition("\t")
        calls.append((json.loads(args), cwd.replace("\\\\", "\\")))
    return calls


class Host:
    """skelmar-ide copied into `app_dir` with `page` as its page and the test
    tool as its `skelmar`, started in `workspace`."""

    def __init__(self, session, page, rules, app_name="app dir #1 %41 ?x \u00e4", tool=None):
        self.session = session
        self.app_dir = session.path(app_name)
        self.workspace = session.path("work space")
        os.makedirs(self.app_dir)
        os.makedirs(self.workspace)
        shutil.copy(harness.build_path("bin", "skelmar-ide"), self.app_dir)
        shutil.copy(tool or harness.build_path("tests", "skelmar_testtool"), os.path.join(self.app_dir, "skelmar"))
        shutil.copy(page, os.path.join(self.app_dir, "workspace-graph.html"))
        self.status = session.path("status.txt")
        self.log = session.path("tool.log")
        scenario = session.path("scenario.txt")
        write_scenario(scenario, rules)
        self.started = time.monotonic()
        self.process = session.start(
            [os.path.join(self.app_dir, "skelmar-ide")], cwd=self.workspace,
            extra_env={"SKELMAR_IDE_TEST_STATUS_FILE": self.status,
                       "SKELMAR_TESTTOOL_SCENARIO": scenario, "SKELMAR_TESTTOOL_LOG": self.log})

    def statuses(self):
        return read_lines(self.status)

    def calls(self):
        return tool_calls(self.log)

    def wait_for_call(self, predicate, timeout=60, what="a tool call"):
        return wait_until(lambda: next((c for c in self.calls() if predicate(c[0])), None), timeout, what)

    def window(self):
        return self.session.window_of("^" + re.escape(harness.CAPTION) + "$")


def processes_running(argv):
    """Pids of the processes whose command line is exactly `argv`."""
    wanted = "\0".join(argv).encode() + b"\0"
    pids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    if f.read() == wanted:
                        pids.append(int(entry))
            except OSError:
                pass
    return pids


def driver_page():
    return harness.source_path("tests", "e2e", "pages", "driver.html")


def split_steps(record):
    steps = []
    for entry in record:
        if entry[0] == "step":
            steps.append([])
        else:
            steps[-1].append(entry)
    return steps


class BlackBoxTest(unittest.TestCase):
    def setUp(self):
        self.session = harness.Session("blackbox")
        self.host = None

    def tearDown(self):
        if self.host:
            harness.stop(self.host.process)
        self.session.close()

    def test_page_messages_reach_the_tool_and_the_page_gets_every_call_in_order(self):
        self.host = Host(self.session, driver_page(), SCENARIO)
        args, _ = self.host.wait_for_call(lambda a: a[:1] == ["workspace"] and a[1:2] and
                                          a[1].startswith("record "), 120, "the driver's record")
        steps = split_steps(json.loads(args[1][len("record "):]))
        ws1_dots = [["setWorkspaceDot", "ws-1", "dirty"], ["setWorkspaceDot", "ws 2", "missing"]]
        graph = [["loadGraph", json.loads(HERE)], ["hideError"]]
        graph_ws1 = [["loadGraph", json.loads(DIRTY)], ["hideError"]]
        listing = [["loadWorkspaces", json.loads(LIST)]] + ws1_dots

        # Eight messages that are not one JSON object with an action: nothing.
        self.assertEqual(steps[:8], [[]] * 8)
        # "ready": the list and its dots, in that order; the status on its own.
        self.assert_interleaving(steps[8], listing, graph)
        self.assertEqual(steps[9], [["showError", "You are not logged in",
                                     "Paste a `manifest:read` token from the portal to sign in:", True]])
        self.assertEqual(steps[10][0], ["hideError"])
        self.assert_interleaving(steps[10][1:], listing, graph)
        self.assertEqual(steps[11], graph)
        self.assertEqual(steps[12], graph)
        self.assertEqual(steps[13], [["loadDiff", json.loads(DIFF)]])
        self.assert_interleaving(steps[14], listing, graph_ws1)
        result = [json.loads(m) for kind, m in steps[15]]
        self.assertEqual(steps[15][0][1],
                         '{"type":"result","node":"n \\"1\\"\\\\","action":"Build It","ok":true}')
        self.assertEqual(result, [{"type": "result", "node": 'n "1"\\', "action": "Build It", "ok": True}])
        self.assertEqual(steps[16], [["message", '{"type":"result","node":"x","action":"","ok":true}']])

        calls = self.host.calls()
        for args, cwd in calls:
            self.assertEqual(cwd, self.host.workspace, args)
        status = ["workspace", "status", "--json"]
        list_and_dots = [["workspace", "list", "--json"], ["workspace", "status", "ws-1", "--json"],
                         ["workspace", "status", "ws 2", "--json"]]
        expected = (list_and_dots + [status] +
                    [["workspace", "status", "ws 3", "--json"]] +
                    [["login", "--token", "skm_test-token"]] + list_and_dots + [status] +
                    [["workspace", "update"], status] +
                    [["workspace", "commit", "-m", 'fix "quoted" path\\'], status] +
                    [["workspace", "diff", "--json"]] +
                    [["workspace", "clone", "ws-1"]] + list_and_dots +
                    [["workspace", "status", "ws-1", "--json"]] +
                    [["workspace", "Build It"], ["workspace"], args])
        self.assertEqual(sorted(a for a, _ in calls), sorted(expected))

        texts = self.host.statuses()
        self.assertEqual(texts[0], "  ready")
        for text in ["  status updated.", "  workspace status \"ws 3\" --json ...", "  status: no data.",
                     "  skelmar login ...", "  login ok.",
                     "  skelmar workspace update (pull --ff-only) ...", "  Summary: 0 updated",
                     "  skelmar workspace commit ...", "  Summary: 1 committed",
                     "  skelmar workspace diff --json ...", "  diff loaded.",
                     "  cloning workspace ws-1 ...", "  cloning: [1/2] fetch", "  cloning: [2/2] checkout",
                     "  Summary: cloned ws-1", "  workspace status ws-1 --json ...",
                     "  running: skelmar workspace Build It ...", '  Build It(n "1"\\)  ->    built: 3 targets',
                     "  running: skelmar workspace  ...", "  (x)  ->  (no output)"]:
            self.assertIn(text, texts)
        self.assert_in_order(texts, ["  cloning workspace ws-1 ...", "  cloning: [1/2] fetch",
                                     "  cloning: [2/2] checkout", "  Summary: cloned ws-1",
                                     "  workspace status ws-1 --json ..."])
        for text in texts:
            self.assertNotIn("skm_test-token", text)
        self.session.screenshot("blackbox-driver")

    def assert_interleaving(self, got, first, second):
        """`got` is `first` and `second` merged, each keeping its own order."""
        self.assertEqual(sorted(map(json.dumps, got)), sorted(map(json.dumps, first + second)), got)
        self.assertEqual([e for e in got if e in first], first)
        self.assertEqual([e for e in got if e in second], second)

    def assert_in_order(self, texts, wanted):
        positions = [texts.index(t) for t in wanted]
        self.assertEqual(positions, sorted(positions), wanted)


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.session = harness.Session("window")
        self.host = None

    def tearDown(self):
        if self.host:
            harness.stop(self.host.process)
        self.session.close()

    def test_caption_size_limits_and_position(self):
        self.host = Host(self.session, driver_page(), SCENARIO)
        window = self.host.window()
        self.assertRegex(self.session.xprop(window, "WM_NAME"), r'^WM_NAME\(\w+\) = "%s"$' % re.escape(harness.CAPTION))
        self.assertIn('_NET_WM_NAME(UTF8_STRING) = "%s"' % harness.CAPTION, self.session.xprop(window, "_NET_WM_NAME"))
        hints = self.session.xprop(window, "WM_NORMAL_HINTS")
        self.assertIn("program specified minimum size: 680 by 420", hints)
        self.assertNotIn("maximum size", hints)
        geometry = self.session.run(["xdotool", "getwindowgeometry", window]).stdout
        self.assertIn("Geometry: 900x560", geometry)
        self.assertIn("Position: 190,120", geometry)  # centred on the 1280x800 screen
        self.host.wait_for_call(lambda a: a == ["workspace", "list", "--json"])
        wait_until(lambda: "  status updated." in self.host.statuses(), 30, "the status")
        time.sleep(0.5)
        shot = self.session.screenshot("window-start")
        # The status line: the bottom 28 pixels of the 900x560 client area at
        # (190,120), near-black, with lime text from the left.
        left, bottom = 190, 120 + 560
        self.assertEqual(pixel(shot, left + 3, bottom - 2), "121212")
        self.assertEqual(pixel(shot, left + 890, bottom - 27), "121212")
        self.assertNotEqual(pixel(shot, left + 3, bottom - 29), "121212")
        self.assertIn("00FF00", colours(shot, left, bottom - 28, 120, 28), "lime text in the status line")
        # The browser keeps its data in a folder of the user's own.
        data = os.path.join(self.session.env["XDG_CACHE_HOME"], "SkelmarIDE")
        self.assertEqual(os.stat(data).st_mode & 0o777, 0o700)
        self.assertTrue(os.listdir(data), "the browser uses its data folder")

    def test_closing_while_a_clone_runs_ends_the_program_at_once_and_the_clone_finishes(self):
        # The clone's tool writes its first line, waits until the program has
        # ended, then writes again and only then marks itself finished. With
        # `set -e`, a write that fails (no reader: EPIPE) ends it before the
        # mark, and SIGPIPE would kill it there.
        finished = self.session.path("clone-finished")
        tool = self.session.path("clone-tool.sh")
        with open(tool, "w") as f:
            f.write("#!/bin/sh\nset -e\n"
                    "echo '[1/2] fetch'\n"
                    "while kill -0 \"$PPID\" 2>/dev/null; do sleep 0.1; done\n"
                    "echo '[2/2] checkout'\n"
                    "echo 'Summary: late'\n"
                    ": > '%s'\n" % finished)
        os.chmod(tool, 0o755)
        page = self.session.path("clone.html")
        with open(page, "w") as f:
            f.write("<!doctype html><title>clone</title><script>"
                    "window.chrome.webview.postMessage('{\"action\":\"clone-workspace\",\"node\":\"big\"}')"
                    "</script>")
        self.host = Host(self.session, page, [], tool=tool)
        window = self.host.window()
        wait_until(lambda: "  cloning: [1/2] fetch" in self.host.statuses(), 30, "the clone's first line")
        status, took = self.session.close_as_window_manager(window, lambda: self.host.process.wait(10))
        self.assertEqual(status, 0)
        self.assertLess(took, 1.0)
        print("closed in %.0f ms" % (took * 1000))
        # The tool goes on without the program and finishes its work: what it
        # writes after the close finds a reader.
        wait_until(lambda: os.path.exists(finished), 30, "the clone's tool to finish")
        argv = ["/bin/sh", os.path.join(self.host.app_dir, "skelmar"), "workspace", "clone", "big"]
        wait_until(lambda: not processes_running(argv), 30, "the clone's tool to end")
        self.assertNotIn("  Summary: late", self.host.statuses())


if __name__ == "__main__":
    harness.main()
