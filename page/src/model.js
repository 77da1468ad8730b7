// Turns whatever JSON the tool produced into the shapes the views draw. Only "nodes" with
// "missing"/"dirty", and "workspaces" with "id", are certain; every other member is optional
// and of unknown type, so each one is checked before use and never trusted to be a string.

function isObject(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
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
    const t = isObject(item) ? text(item.id) || text(item.name) : text(item);
    if (t !== '') out.push(t);
  }
  return out;
}

export const DEFAULT_ACTIONS = ['fetch', 'log'];

/**
 * The nodes of a workspace status. Each node gets a unique key (its id, its name, or its
 * position); duplicate keys after the first are given a suffix so the graph stays well formed.
 */
export function parseGraph(obj) {
  const doc = isObject(obj) ? obj : {};
  const list = Array.isArray(doc.nodes) ? doc.nodes : [];
  const nodes = [];
  const seen = new Set();
  list.forEach((raw, index) => {
    if (!isObject(raw)) return;
    const id = text(raw.id);
    const name = text(raw.name) || id || `node ${index + 1}`;
    let key = id || text(raw.name) || `#${index + 1}`;
    if (seen.has(key)) {
      let n = 2;
      while (seen.has(`${key} (${n})`)) n++;
      key = `${key} (${n})`;
    }
    seen.add(key);
    const missing = raw.missing === true;
    const dirty = raw.dirty === true;
    const actions = texts(raw.actions);
    nodes.push({
      key,
      id,
      name,
      path: text(raw.path),
      branch: text(raw.branch),
      ahead: count(raw.ahead),
      behind: count(raw.behind),
      deps: texts(raw.deps) || [],
      actions: actions === null ? DEFAULT_ACTIONS : actions,
      error: text(raw.error),
      missing,
      dirty,
      state: missing ? 'missing' : dirty ? 'dirty' : 'clean',
    });
  });
  // "workspace" is an object {id, name, path} from the tool; a plain text is taken as its name.
  const ws = isObject(doc.workspace) ? doc.workspace : { name: doc.workspace };
  const workspaceId = text(ws.id);
  const title = text(ws.name) || workspaceId;
  return { nodes, title, workspaceId, workspacePath: text(ws.path) };
}

/** The workspaces of a list; elements without a usable "id" are left out. */
export function parseWorkspaces(obj) {
  const doc = isObject(obj) ? obj : {};
  const list = Array.isArray(doc.workspaces) ? doc.workspaces : [];
  const out = [];
  for (const raw of list) {
    if (!isObject(raw)) continue;
    const id = text(raw.id);
    if (id === '') continue;
    out.push({ id, name: text(raw.name) || id });
  }
  return out;
}

export const STATES = ['missing', 'dirty', 'clean'];

export function normaliseState(state) {
  return STATES.includes(state) ? state : 'unknown';
}

/**
 * The diff as groups of files: {"nodes":[{"id","files":[{"path","status","patch"}]}]}, or a
 * bare "files" array at the top.
 */
export function parseDiff(obj) {
  const doc = isObject(obj) ? obj : {};
  const groups = [];
  const readFiles = (files) => {
    const out = [];
    if (!Array.isArray(files)) return out;
    for (const f of files) {
      if (!isObject(f)) continue;
      out.push({ path: text(f.path) || text(f.name), oldPath: text(f.old_path), status: text(f.status), patch: text(f.patch) });
    }
    return out;
  };
  if (Array.isArray(doc.nodes)) {
    doc.nodes.forEach((n, i) => {
      if (!isObject(n)) return;
      groups.push({ id: text(n.id) || text(n.name) || `node ${i + 1}`, files: readFiles(n.files), error: text(n.error) });
    });
  }
  if (Array.isArray(doc.files)) groups.push({ id: '', files: readFiles(doc.files), error: '' });
  return groups;
}
