// Turns whatever JSON the tool produced into the shapes the views draw. Only "nodes" with
// "missing"/"dirty", and "workspaces" with "id", are certain; every other member is optional
// and of unknown type, so each one is checked before use and never trusted to be a string.
// Members are read as the object's own properties only: a member named "__proto__",
// "constructor" or "toString" is data like any other, and nothing is read from a prototype
// (which an object literal with a "__proto__" member would have set).
import { runSteps, STEP_NODES as STEP } from './steps.js';

export function isObject(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

const hasOwn = Object.prototype.hasOwnProperty;

/** The member `name` of `obj` when it is the object's own, else undefined. */
export function own(obj, name) {
  return isObject(obj) && hasOwn.call(obj, name) ? obj[name] : undefined;
}

/** A member as display text: strings as they are, numbers and booleans as their text. */
export function text(v) {
  if (typeof v === 'string') return v;
  if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  if (typeof v === 'boolean') return String(v);
  return '';
}

/** A member as a count, or null when it is absent or not a number. */
function count(v) {
  if (typeof v === 'number' && Number.isFinite(v)) return v;
  if (typeof v === 'string' && v.trim() !== '' && Number.isFinite(Number(v))) return Number(v);
  return null;
}

function texts(v) {
  if (!Array.isArray(v)) return null;
  const out = [];
  for (const item of v) {
    const t = isObject(item) ? text(own(item, 'id')) || text(own(item, 'name')) : text(item);
    if (t !== '') out.push(t);
  }
  return out;
}

export const DEFAULT_ACTIONS = ['fetch', 'log'];

/**
 * The nodes of a workspace status. Each node gets a unique key: its id when it is the first
 * node with that id; else its id, name or position with a suffix (" (2)", " (3)", ...) chosen so
 * the key is neither another node's key nor any node's id. So an id always names its own node,
 * in the graph's edges as on screen, whatever keys the repeats and the nodes without an id get.
 */
export function parseGraph(obj) {
  return runSteps(parseGraphSteps(obj));
}

/**
 * parseGraph as steps: a generator that pauses (yields) after every STEP nodes and returns
 * what parseGraph returns, so a very large status can be read across several tasks.
 */
export function* parseGraphSteps(obj) {
  const list = own(obj, 'nodes');
  const source = Array.isArray(list) ? list : [];
  // The usable entries, by their place in the list and their id: two lists, not an object for
  // each entry, which in a status of 20,000 nodes would live across every step of the reading.
  const places = [];
  const idOf = [];
  const ids = new Set();
  for (let index = 0; index < source.length; index++) {
    if (index % STEP === STEP - 1) yield;
    const raw = source[index];
    if (!isObject(raw)) continue;
    const id = text(own(raw, 'id'));
    places.push(index);
    idOf.push(id);
    if (id !== '') ids.add(id);
  }
  const taken = new Set();
  const keyOf = (raw, index, id) => {
    if (id !== '' && !taken.has(id)) return id;
    const base = id || text(own(raw, 'name')) || `#${index + 1}`;
    if (!taken.has(base) && !ids.has(base)) return base;
    let n = 2;
    while (taken.has(`${base} (${n})`) || ids.has(`${base} (${n})`)) n++;
    return `${base} (${n})`;
  };
  const nodes = [];
  for (let i = 0; i < places.length; i++) {
    if (i % STEP === STEP - 1) yield;
    const index = places[i];
    const raw = source[index];
    const m = (name) => own(raw, name);
    const id = idOf[i];
    const name = text(m('name')) || id || `node ${index + 1}`;
    const key = keyOf(raw, index, id);
    taken.add(key);
    const missing = m('missing') === true;
    const dirty = m('dirty') === true;
    const actions = texts(m('actions'));
    nodes.push({
      key,
      id,
      name,
      path: text(m('path')),
      branch: text(m('branch')),
      ahead: count(m('ahead')),
      behind: count(m('behind')),
      deps: texts(m('deps')) || [],
      actions: actions === null ? DEFAULT_ACTIONS : actions,
      error: text(m('error')),
      missing,
      dirty,
      state: missing ? 'missing' : dirty ? 'dirty' : 'clean',
    });
  }
  // "workspace" is an object {id, name, path} from the tool; a plain text is taken as its name.
  const w = own(obj, 'workspace');
  const ws = isObject(w) ? w : { name: w };
  const workspaceId = text(own(ws, 'id'));
  const title = text(own(ws, 'name')) || workspaceId;
  return { nodes, title, workspaceId, workspacePath: text(own(ws, 'path')) };
}

/** The workspaces of a list; elements without a usable "id" are left out. */
export function parseWorkspaces(obj) {
  const list = own(obj, 'workspaces');
  const out = [];
  for (const raw of Array.isArray(list) ? list : []) {
    const id = text(own(raw, 'id'));
    if (id === '') continue;
    out.push({ id, name: text(own(raw, 'name')) || id });
  }
  return out;
}

export const STATES = ['missing', 'dirty', 'clean'];

export function normaliseState(state) {
  return STATES.includes(state) ? state : 'unknown';
}

/**
 * The diff as groups of files: {"nodes":[{"id","files":[{"path","status","patch"}]}]}, or a
 * bare "files" array at the top. A file whose patch the tool cut short carries
 * "truncated": true.
 */
export function parseDiff(obj) {
  const groups = [];
  const readFiles = (files) => {
    const out = [];
    if (!Array.isArray(files)) return out;
    for (const f of files) {
      if (!isObject(f)) continue;
      const m = (name) => own(f, name);
      out.push({ path: text(m('path')) || text(m('name')), oldPath: text(m('old_path')), status: text(m('status')), patch: text(m('patch')), truncated: m('truncated') === true });
    }
    return out;
  };
  const nodes = own(obj, 'nodes');
  if (Array.isArray(nodes)) {
    nodes.forEach((n, i) => {
      if (!isObject(n)) return;
      groups.push({ id: text(own(n, 'id')) || text(own(n, 'name')) || `node ${i + 1}`, files: readFiles(own(n, 'files')), error: text(own(n, 'error')) });
    });
  }
  const files = own(obj, 'files');
  if (Array.isArray(files)) groups.push({ id: '', files: readFiles(files), error: '' });
  return groups;
}
