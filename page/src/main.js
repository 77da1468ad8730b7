// Wires the page: the functions the host calls, the commands the page sends, and the keys.
import { send, listen } from './bridge.js';
import { parseGraph, parseGraphSteps, parseWorkspaces, parseDiff, text, own } from './model.js';
import { layoutGraph, plainLayout, graphShape, graphShapeSteps, sameShape, sameLinks, warmUp, cancelLayout } from './layout.js';
import { Pacer, nextTask } from './frame-slices.js';
import { runPaced } from './steps.js';
import { actionRefusal } from './node-actions.js';
import { CommandGate } from './command-gate.js';
import { GraphView } from './graph-view.js';
import { DiffView, buildRows } from './diff-view.js';
import { Banner } from './banner.js';
import { WorkspacePicker } from './workspace-picker.js';
import { Details } from './details.js';
import { ReturnRefresh } from './return-refresh.js';
import { WorkspaceInView, paintWorkspaceInView } from './workspace-in-view.js';
import { WorkNotices, untilRefreshed, untilCloned } from './work-notices.js';
import { coverWhileShown } from './covering.js';
import { ActionRuns } from './action-runs.js';

// The layout's worker starts first and warms up on its own thread while the page builds itself
// and waits for the first status.
warmUp().catch((err) => console.error('layout engine failed to start', err));

const $ = (sel) => document.querySelector(sel);

const state = {
  nodes: [],
  byTarget: new Map(), // the id a node is known by to the host -> node
  generation: 0,
  shown: null, // the shape on screen (graphShape)
  pendingLayout: null, // the layout being computed: { shape, promise }
};
const gate = new CommandGate();
// A status of more nodes than this is read in slices of READ_SLICE_MS, at most READ_FRAME_MS of
// them between two frames (readInSlices): reading 20,000 nodes at once holds the page for
// longer than a few frames. A smaller one is read at once, so a refresh is shown in the task
// that brought it.
const READ_IN_SLICES_FROM = 2500;
const READ_SLICE_MS = 5;
const READ_FRAME_MS = 10;

// Node actions not yet answered, by the workspace they were started in.
const runs = new ActionRuns();
const isBusy = (node, action) => runs.isBusy(node, action);
const targetOf = (node) => node.id || node.key;

function toast(message) {
  const t = $('#toast');
  t.textContent = message;
  t.classList.add('show');
  clearTimeout(toast.timer);
  toast.timer = setTimeout(() => t.classList.remove('show'), 3500);
}

// Tells whoever watches (the browser tests and the benchmark) that a graph or diff is on screen.
function emit(name, detail) {
  window.dispatchEvent(new CustomEvent(name, { detail }));
}

// --- the graph ------------------------------------------------------------------------

const graphHost = $('#graph');
const graph = new GraphView(graphHost, {
  onSelect: (key) => showDetails(key),
  onActivate: () => details.focusFirstAction(),
  onBuilt: () => emit('skelmar:graph-built', {}),
  onComplete: () => emit('skelmar:graph-complete', {}),
});

const details = new Details($('#details'), {
  isBusy,
  onAction: (node, action) => runAction(node, action),
  onRefused: (action, why) => toast(why),
  onFocusLost: () => graph.focusTabStop(),
  onSelectDep: (dep) => {
    const n = state.byTarget.get(dep);
    if (!n) return;
    graph.select(n.key, { reveal: true });
    showDetails(n.key);
  },
});

function showDetails(key) {
  const node = state.nodes.find((n) => n.key === key) || null;
  details.show(node, (dep) => state.byTarget.has(dep));
}

function busyText(node) {
  const target = targetOf(node);
  const running = node.actions.filter((a) => isBusy(target, a));
  for (const a of runs.running(target)) if (!running.includes(a)) running.push(a);
  return running.length ? `running ${running.join(', ')}…` : '';
}

function paintBusy(target) {
  const node = state.byTarget.get(target);
  if (node) graph.setBusy(node.key, busyText(node));
  details.refresh();
}

function runAction(target, action) {
  // Checked here too, whatever the buttons show: such a name never leaves the page.
  if (actionRefusal(action)) return;
  if (isBusy(target, action)) return;
  // The host runs a node action in the folder's own workspace, whatever is on screen.
  if (heldBack(action)) return;
  runs.start(target, action);
  send(action, target);
  paintBusy(target);
}

function onResult(msg) {
  if (own(msg, 'type') !== 'result') return;
  const node = text(own(msg, 'node'));
  const action = text(own(msg, 'action'));
  if (!runs.finish(node, action)) return;
  paintBusy(node);
  // "ok" is false when the tool could not be started or the host refused the action.
  const where = node || 'workspace';
  toast(own(msg, 'ok') === false ? `${action} did not run on ${where}` : `${action} on ${where} finished`);
}

function updateSummary(nodes) {
  const counts = { clean: 0, dirty: 0, missing: 0 };
  for (const n of nodes) counts[n.state]++;
  for (const s of Object.keys(counts)) $(`#count-${s}`).textContent = String(counts[s]);
  $('#legend').hidden = nodes.length === 0;
}

/**
 * Shows a status. When its nodes and edges are those on screen, the layout is kept and only
 * the changed boxes are repainted, at once; otherwise the graph is laid out again and the
 * view stays on the selected (or focused) node if it is still there.
 */
function loadGraph(obj) {
  const generation = ++state.generation;
  const list = own(obj, 'nodes');
  if (Array.isArray(list) && list.length > READ_IN_SLICES_FROM) return readInSlices(obj, generation);
  const parsed = parseGraph(obj);
  return showGraph(parsed, shapeOf(parsed.nodes, graphShape), generation);
}

/**
 * A very large status is read (parseGraph) and its shape found (graphShape) in slices between
 * frames, so typing and clicks are answered meanwhile; a newer status gives it up.
 */
async function readInSlices(obj, generation) {
  const pacer = new Pacer({ sliceMs: READ_SLICE_MS, frameMs: READ_FRAME_MS, wanted: () => generation === state.generation });
  const parsed = await runPaced(parseGraphSteps(obj), pacer);
  if (!parsed) return undefined;
  let shape = shapeOf(parsed.nodes, () => null);
  if (shape === null) shape = await runPaced(graphShapeSteps(parsed.nodes), pacer);
  if (!shape) return undefined;
  return showGraph(parsed, shape, generation);
}

/**
 * The shape of `nodes`: the one on screen when they are listed with its links (the nodes on
 * screen gave it), else what `make(nodes)` gives.
 */
function shapeOf(nodes, make) {
  return state.shown !== null && sameLinks(state.nodes, nodes) ? state.shown : make(nodes);
}

/** Shows a read status with its shape. */
function showGraph({ nodes, title, workspaceId }, shape, generation) {
  hostAnswered({ kind: 'graph', workspaceId, title, nodes });
  if (title) $('#ws-title').textContent = title;
  if (workspaceId && workspaceId !== picker.current) {
    picker.setCurrent(workspaceId);
    updateCurrentWorkspace();
  }
  runs.workspace = picker.current;
  if (shape === state.shown || (state.shown && sameShape(state.shown, shape))) {
    state.pendingLayout = null;
    cancelLayout();
    const repainted = graph.update(nodes);
    shown(nodes, { laidOut: false, repainted });
    return undefined;
  }
  return drawAfresh(nodes, shape, generation);
}

async function drawAfresh(nodes, shape, generation) {
  const empty = $('#graph-empty');
  if (nodes.length > 150) {
    empty.textContent = `Laying out ${nodes.length} nodes…`;
    empty.hidden = false;
  }
  // The same shape already on its way to the worker is not laid out twice.
  if (!state.pendingLayout || !sameShape(state.pendingLayout.shape, shape)) {
    state.pendingLayout = { shape, promise: layoutGraph(nodes, shape) };
  }
  const pending = state.pendingLayout;
  let layout;
  let laidOut = true;
  let notice = '';
  try {
    layout = await pending.promise;
  } catch (err) {
    if (state.pendingLayout === pending) state.pendingLayout = null;
    // A newer status replaced this one, and is drawn instead.
    if (err.name === 'Superseded') return;
    // A layout failure must not leave the page stuck on an old graph: draw a plain grid, say
    // why, and lay out again at the next status.
    console.warn('layout failed:', err.message);
    layout = plainLayout(nodes, shape);
    laidOut = false;
    notice = `${err.name === 'LayoutTimeout' ? err.message : `The layout failed (${err.message})`}: the nodes are shown in a grid, their links as straight lines.`;
  }
  if (generation !== state.generation) return;
  const keys = new Set(shape.keys);
  const sameNodes = state.shown !== null && state.shown.keys.length === keys.size && state.shown.keys.every((k) => keys.has(k));
  // A large graph is drawn over several tasks; a newer status meanwhile gives this one up.
  const drawn = await graph.draw(nodes, layout, { keep: sameNodes, notice, wanted: () => generation === state.generation });
  if (state.pendingLayout === pending) state.pendingLayout = null;
  if (!drawn) return;
  state.shown = laidOut ? shape : null;
  state.nodes = nodes;
  // The drawing of a status as large as those read in slices has already taken a task; the
  // rest (summary, find, busy states: passes over every node) follows, each pass in a task of
  // its own, unless a newer status came. For a smaller one it costs little, and the graph is
  // told drawn at once.
  const paced = !graph.built && nodes.length > READ_IN_SLICES_FROM;
  const stillWanted = async () => {
    await nextTask();
    return generation === state.generation;
  };
  return shown(nodes, { laidOut: true, repainted: nodes.length }, paced ? stillWanted : null);
}

/**
 * Everything that follows a graph on screen, whether laid out again or repainted: at once, or
 * with `between()` (resolving to whether to go on) before each pass over the nodes.
 */
function shown(nodes, detail, between = null) {
  const passes = [
    () => {
      // Also ends a "Laying out" notice of a status that this one overtook.
      const empty = $('#graph-empty');
      empty.textContent = 'This workspace has no nodes.';
      empty.hidden = nodes.length > 0;
      state.nodes = nodes;
      state.byTarget = new Map();
      for (const n of nodes) if (!state.byTarget.has(targetOf(n))) state.byTarget.set(targetOf(n), n);
    },
    applyFind,
    () => {
      // Also clears what a box kept of another workspace's actions.
      if (runs.size || graph.busyCount) {
        for (const n of nodes) graph.setBusy(n.key, busyText(n));
      }
    },
    () => {
      updateSummary(nodes);
      if (details.isOpen) showDetails(graph.selected);
      // `built`: every box and edge is made; a large graph is made in and near the view first,
      // and "skelmar:graph-built" follows when the rest is.
      emit('skelmar:graph-drawn', { nodes: nodes.length, ...detail, built: graph.built });
    },
  ];
  if (!between) {
    for (const pass of passes) pass();
    return undefined;
  }
  return (async () => {
    for (const pass of passes) {
      if (!(await between())) return;
      pass();
    }
  })();
}

// Find: dims the nodes that do not match; Enter selects and shows the first match.
const findField = $('#find');
function applyFind() {
  const hits = graph.highlight(findField.value);
  $('#find-count').textContent = findField.value.trim() ? `${hits.length} found` : '';
  return hits;
}
findField.addEventListener('input', applyFind);
findField.addEventListener('keydown', (e) => {
  if (e.key === 'Enter') {
    e.preventDefault();
    const [first] = applyFind();
    if (first) {
      graph.select(first, { reveal: true, focus: true });
      showDetails(first);
    }
  } else if (e.key === 'Escape' && findField.value) {
    e.stopPropagation();
    findField.value = '';
    applyFind();
  }
});

// --- the diff -------------------------------------------------------------------------

const diffPanel = $('#diff-panel');
const diffView = new DiffView($('#diff-scroller'));
let diffOpener = null;

function loadDiff(obj) {
  const model = buildRows(parseDiff(obj));
  $('#diff-summary').textContent = model.files
    ? `${model.files} file${model.files === 1 ? '' : 's'}`
    : 'No changes';
  $('#diff-added').textContent = model.files ? `+${model.added}` : '';
  $('#diff-removed').textContent = model.files ? `−${model.removed}` : '';
  $('#diff-empty').hidden = model.rows.length > 0;
  if (diffPanel.hidden) diffOpener = document.activeElement;
  diffPanel.hidden = false;
  diffView.show(model);
  $('#diff-scroller').focus({ preventScroll: true });
  requestAnimationFrame(() => emit('skelmar:diff-painted', { rows: model.rows.length }));
}

function closeDiff() {
  // Focus goes back where the diff was asked for only from the diff itself, never out of a field.
  const back = diffPanel.contains(document.activeElement) || document.activeElement === document.body;
  diffPanel.hidden = true;
  if (back && diffOpener && document.contains(diffOpener)) diffOpener.focus();
}
coverWhileShown(diffPanel, [graphHost, $('#details')]);

$('#diff-close').addEventListener('click', closeDiff);
$('#diff-next').addEventListener('click', () => diffView.jumpFile(1));
$('#diff-prev').addEventListener('click', () => diffView.jumpFile(-1));
$('#diff-scroller').addEventListener('keydown', (e) => {
  if (e.altKey || e.ctrlKey || e.metaKey) return;
  if (e.key === 'n' || e.key === 'p') {
    e.preventDefault();
    diffView.jumpFile(e.key === 'n' ? 1 : -1);
  }
});

// --- banner, workspaces, toolbar ------------------------------------------------------

const banner = new Banner($('#banner'), { onLogin: (token) => sendCommand('login', token) });

const picker = new WorkspacePicker($('#ws-panel'), {
  onPick: (mode, id) => {
    const ws = picker.workspaces.find((w) => w.id === id);
    const name = ws ? ws.name : id;
    if (mode === 'clone') {
      if (sendCommand('clone-workspace', id)) {
        view.cloned(id);
        work.start('clone-workspace', `Cloning ${name}… The status line shows its progress.`, untilCloned(id, name));
      }
    } else if (sendCommand('switch-workspace', id)) {
      view.switched(id, name);
      paintView();
      picker.setCurrent(id);
      updateCurrentWorkspace();
    }
  },
});

function updateCurrentWorkspace() {
  const id = picker.current;
  const dot = $('#ws-current-dot');
  dot.className = `dot dot-${id ? picker.dotOf(id) : 'none'}`;
  const ws = picker.workspaces.find((w) => w.id === id);
  $('#ws-current').textContent = id ? (ws ? ws.name : id) : 'Workspaces';
}

// --- the workspace in view, running work, the refresh on return -------------------------

const view = new WorkspaceInView();
const work = new WorkNotices($('#work'), { tell: toast });
const returnRefresh = new ReturnRefresh({
  refresh: () => refreshView(),
  running: () => gate.running() || work.running || runs.size > 0,
  bannerShown: () => banner.visible,
});

const paintView = () => paintWorkspaceInView(view, document);

/** What the host's graph or banner ends or changes. */
function hostAnswered(answer) {
  if (answer.kind === 'graph') view.shown(answer.workspaceId, answer.title);
  work.answered(answer);
  returnRefresh.answered(answer.kind);
  paintView();
}

/** Refreshes the workspace on screen: the folder's own, or the one switched to. */
function refreshView() {
  const [action, id] = view.refreshMessage();
  if (!sendCommand(action, id)) return false;
  if (id) view.switched(id, view.viewName);
  returnRefresh.refreshed();
  return true;
}

function goHome() {
  if (!sendCommand('refresh-status')) return;
  view.home();
  returnRefresh.refreshed();
  paintView();
}

/** True, with the reason shown, when `verb` is held back while another workspace is on screen. */
function heldBack(verb) {
  const why = view.heldBack(verb);
  if (why) toast(why);
  return why !== '';
}

function pull() {
  if (heldBack('Pull') || !sendCommand('pull-all')) return;
  work.start('pull-all', `Pulling ${view.homeName}…`, untilRefreshed('Pull finished; the graph shows the result.'));
}

const commitField = $('#commit-msg');
function commit() {
  if (heldBack('Commit')) return;
  const message = commitField.value;
  if (message.trim() === '') {
    toast('Write a commit message first.');
    commitField.focus();
    return;
  }
  if (!sendCommand('commit-all', message)) return;
  commitField.value = '';
  work.start('commit-all', `Committing ${view.homeName}…`, untilRefreshed('Commit finished; the graph shows the result.'));
}

// What the toast says when a command is held back because its last one is unanswered.
const STILL_RUNNING = {
  'refresh-status': 'A refresh',
  'pull-all': 'A pull',
  'commit-all': 'A commit',
  'diff-all': 'The diff',
  'switch-workspace': 'A workspace switch',
  'clone-workspace': 'A clone',
  login: 'A sign-in',
};

/** Sends a toolbar command unless the last one of its kind is still unanswered (command-gate.js). */
function sendCommand(action, node) {
  if (!gate.tryStart(action)) {
    toast(`${STILL_RUNNING[action]} is still running; the page waits for its answer.`);
    return false;
  }
  send(action, node);
  return true;
}

const commands = {
  refresh: refreshView,
  pull,
  commit,
  diff: () => heldBack('Diff') || sendCommand('diff-all'),
  clone: () => picker.open('clone', $('#btn-clone')),
  workspaces: () => picker.open('switch', $('#btn-workspaces')),
};

$('#btn-refresh').addEventListener('click', commands.refresh);
$('#btn-pull').addEventListener('click', commands.pull);
$('#btn-commit').addEventListener('click', commands.commit);
$('#btn-diff').addEventListener('click', commands.diff);
$('#btn-clone').addEventListener('click', commands.clone);
$('#btn-workspaces').addEventListener('click', commands.workspaces);
$('#view-back').addEventListener('click', goHome);
$('#zoom-in').addEventListener('click', () => graph.zoomBy(1.25));
$('#zoom-out').addEventListener('click', () => graph.zoomBy(1 / 1.25));
$('#zoom-fit').addEventListener('click', () => graph.fit());
commitField.addEventListener('keydown', (e) => {
  if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
    e.preventDefault();
    commit();
  }
});

// A held key repeats: a held Enter or Space on a button would press it again and again, and a
// held Enter in a field would submit again. Repeats of those keys do nothing (Space still
// types in text fields).
document.addEventListener(
  'keydown',
  (e) => {
    if (!e.repeat) return;
    if (e.key === 'Enter' || (e.key === ' ' && !isTyping(e.target))) {
      e.preventDefault();
      e.stopPropagation();
    }
  },
  true,
);

// Alt+letter shortcuts work everywhere; F5 refreshes the status instead of reloading the page.
// Held down, a shortcut acts once.
const altKeys = new Map([['r', 'refresh'], ['p', 'pull'], ['d', 'diff'], ['n', 'clone'], ['w', 'workspaces']]);
document.addEventListener('keydown', (e) => {
  if (e.key === 'F5' || (e.ctrlKey && !e.altKey && e.key.toLowerCase() === 'r')) {
    e.preventDefault();
    if (!e.repeat) commands.refresh();
    return;
  }
  if (e.altKey && !e.ctrlKey && !e.metaKey) {
    const k = e.key.toLowerCase();
    if (altKeys.has(k)) {
      e.preventDefault();
      if (!e.repeat) commands[altKeys.get(k)]();
    } else if (k === 'm') {
      e.preventDefault();
      commitField.focus();
    }
    return;
  }
  if (e.key === 'Escape') closeTopmost(e);
  else if (e.key === '/' && !isTyping(e.target) && diffPanel.hidden) {
    e.preventDefault();
    findField.focus();
    findField.select();
  }
});

function isTyping(target) {
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement;
}

function closeTopmost(e) {
  if (picker.isOpen) picker.close();
  else if (!diffPanel.hidden) closeDiff();
  else if (details.isOpen) {
    // Focus in the panel goes to the graph (details.js); focus in a field stays there.
    details.close();
    graph.select(null);
    if (document.activeElement === document.body) graph.focusTabStop();
  } else if (banner.visible) {
    if (banner.hide()) $('#btn-refresh').focus();
  } else return;
  e.preventDefault();
}

// --- the host's interface -------------------------------------------------------------

// A failure inside one call must not stop later calls from working.
function guarded(name, fn) {
  return (...args) => {
    try {
      const r = fn(...args);
      if (r && typeof r.catch === 'function') r.catch((err) => console.error(`${name} failed`, err));
    } catch (err) {
      console.error(`${name} failed`, err);
    }
  };
}

window.showError = guarded('showError', (title, message, offerSignIn) => {
  gate.answered('banner');
  hostAnswered({ kind: 'banner' });
  banner.show(text(title), text(message), offerSignIn === true || offerSignIn === 'true');
});
window.hideError = guarded('hideError', () => {
  banner.hide();
});
window.loadGraph = guarded('loadGraph', (obj) => {
  gate.answered('graph');
  return loadGraph(obj);
});
window.loadWorkspaces = guarded('loadWorkspaces', (obj) => {
  gate.answered('workspaces');
  picker.setWorkspaces(parseWorkspaces(obj));
  updateCurrentWorkspace();
});
window.setWorkspaceDot = guarded('setWorkspaceDot', (id, dot) => {
  gate.answered('dot');
  picker.setDot(text(id), text(dot));
  updateCurrentWorkspace();
});
window.loadDiff = guarded('loadDiff', (obj) => {
  gate.answered('diff');
  loadDiff(obj);
});

listen(guarded('message', onResult));

new ResizeObserver((entries) => {
  const r = entries[entries.length - 1].contentRect;
  graph.resized(r.width, r.height);
}).observe(graphHost);
send('ready');
