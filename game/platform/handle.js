// The debug handle __G: the engine's records by their field lists, live over its memory, and its main operations.
import { FT, buffer, engine, running, text } from './engine.js';
import { drawTags, present } from '../render/view.js';
import { menuPort, screenHooks } from '../ui/screens.js';

// Field flags as the engine lists them.
const READ_ONLY = 1, NONE_OK = 2;
const ARRAYS = {
  [FT.F64]: Float64Array, [FT.F32]: Float32Array, [FT.I32]: Int32Array, [FT.U32]: Uint32Array,
  [FT.U8]: Uint8Array, [FT.I16]: Int16Array, [FT.BOOL]: Uint8Array,
};
// The per-cell distance fields bfs may fill, in the engine's order; each also answers to its short name.
const DISTANCE = [['HID', 'HID'], ['TRUE', 'TRUE'], ['REACH', 'REACH'], ['ents.0.field', 'ents.0'],
  ['ents.1.field', 'ents.1'], ['ents.2.field', 'ents.2']];

// The table as last listed: fields by path, each path's child keys, and the nodes built from it.
let cur = null;

function current() {
  const t = engine.fieldTable();
  if (!cur || cur.gen !== t.gen || cur.buf !== buffer()) {
    const byName = new Map(), kids = new Map();
    for (const f of t.fields) {
      byName.set(f.name, f);
      const parts = f.name.split('.');
      for (let i = 0; i < parts.length; i++) {
        const parent = parts.slice(0, i).join('.');
        if (!kids.has(parent)) kids.set(parent, new Set());
        kids.get(parent).add(parts[i]);
      }
    }
    cur = { gen: t.gen, buf: buffer(), byName, kids, cache: new Map() };
  }
  return cur;
}

function scalar(f) {
  const dv = new DataView(buffer());
  switch (f.type) {
    case FT.F64: return dv.getFloat64(f.ptr, true);
    case FT.F32: return dv.getFloat32(f.ptr, true);
    case FT.I32: return dv.getInt32(f.ptr, true);
    case FT.U32: return dv.getUint32(f.ptr, true);
    case FT.U8: return dv.getUint8(f.ptr);
    case FT.I16: return dv.getInt16(f.ptr, true);
    case FT.BOOL: return dv.getUint8(f.ptr) !== 0;
    case FT.ENUM: {
      const i = dv.getInt32(f.ptr, true);
      if (i === -1 && f.flags & NONE_OK) return null;
      return i >= 0 && i < f.names.length ? f.names[i] : i;
    }
    case FT.STRING: return text(f.ptr, f.len);
    case FT.NONE: return null;
  }
  return undefined;
}

function write(f, v) {
  if (f.flags & READ_ONLY) throw new TypeError(f.name + ' is read-only');
  const dv = new DataView(buffer());
  switch (f.type) {
    case FT.F64: dv.setFloat64(f.ptr, Number(v), true); return;
    case FT.F32: dv.setFloat32(f.ptr, Number(v), true); return;
    case FT.I32: dv.setInt32(f.ptr, Number(v), true); return;
    case FT.U32: dv.setUint32(f.ptr, Number(v) >>> 0, true); return;
    case FT.U8: dv.setUint8(f.ptr, Number(v)); return;
    case FT.I16: dv.setInt16(f.ptr, Number(v), true); return;
    case FT.BOOL: dv.setUint8(f.ptr, v ? 1 : 0); return;
    case FT.ENUM: {
      if (v === null && f.flags & NONE_OK) {
        dv.setInt32(f.ptr, -1, true);
        return;
      }
      const i = f.names.indexOf(v);
      if (i < 0) throw new RangeError(`${f.name} has no value ${v}; it takes ${f.names.join(', ')}`);
      dv.setInt32(f.ptr, i, true);
      return;
    }
  }
  throw new TypeError(f.name + ' cannot be written');
}

const isArray = (f) => f.len >= 0 && f.type in ARRAYS;

// A plain value of the table, not a record, list or view.
function leafAt(t, path) {
  const f = t.byName.get(path);
  return f && !isArray(f) && f.type !== FT.LIST && f.type !== FT.MAP && !t.kids.has(path);
}

// A list of plain values, read and written live by index.
function leafList(path, len) {
  const at = (k) => {
    const g = typeof k === 'string' && /^\d+$/.test(k) && Number(k) < len ? current().byName.get(path + '.' + k) : null;
    return g || null;
  };
  return new Proxy(new Array(len).fill(null), {
    get: (arr, k, r) => {
      const g = at(k);
      return g ? scalar(g) : Reflect.get(arr, k, r);
    },
    set: (arr, k, v) => {
      const g = at(k);
      if (!g) throw new TypeError(path + ' has no slot ' + String(k));
      write(g, v);
      return true;
    },
  });
}

// A node of the table: a live array view, a list, a map or record of live fields, or none.
function node(t, path) {
  const f = t.byName.get(path);
  if (f && isArray(f)) return new ARRAYS[f.type](buffer(), f.ptr, f.len);
  if (f && f.type === FT.NONE) return null;
  if (f && f.type === FT.LIST && leafAt(t, path + '.0')) return leafList(path, f.len);
  if (f && f.type === FT.LIST) return Array.from({ length: f.len }, (_, i) => node(t, path + '.' + i));
  const obj = {};
  for (const key of t.kids.get(path) || []) {
    const full = path + '.' + key;
    const c = t.byName.get(full);
    if (c && (c.type === FT.LIST || c.type === FT.MAP || isArray(c)) || (!c && t.kids.has(full))) {
      obj[key] = node(t, full);
      continue;
    }
    // A leaf is found again by its path at every read and write, so it stays true after the layout changes.
    Object.defineProperty(obj, key, {
      enumerable: true,
      get: () => {
        const g = current().byName.get(full);
        return g ? scalar(g) : undefined;
      },
      set: (v) => {
        const g = current().byName.get(full);
        if (!g) throw new TypeError(full + ' is gone');
        write(g, v);
      },
    });
  }
  return obj;
}

// The value under one root name: a number, text or name read now, or a node built once per table.
function root(name) {
  const t = current();
  const f = t.byName.get(name);
  if (f && !isArray(f) && f.type !== FT.LIST && f.type !== FT.MAP) return scalar(f);
  if (!f && !t.kids.has(name)) return undefined;
  if (!t.cache.has(name)) t.cache.set(name, node(t, name));
  return t.cache.get(name);
}

// bfs takes one of the distance fields as the handle hands them out, or its name.
function distanceIndex(field) {
  const t = current();
  for (let i = 0; i < DISTANCE.length; i++) {
    const [path, short] = DISTANCE[i];
    if (field === path || field === short) return i;
    const f = t.byName.get(path);
    if (f && ArrayBuffer.isView(field) && field.buffer === buffer() && field.byteOffset === f.ptr) return i;
  }
  throw new RangeError('not a distance field: ' + (typeof field === 'string' ? field : Object.prototype.toString.call(field)));
}

// The engine's operations the handle hands on as they are.
const PASSED = ['reset', 'setRes', 'buildRows', 'solid', 'canStand', 'los', 'fatLos', 'unFish', 'rnd', 'srnd', 'update', 'updatePlayer', 'updateDoors', 'worldTick', 'threat',
  'hudTick', 'syncMe', 'angDiff', 'isDown', 'say', 'press', 'toggleLight', 'showMenu', 'startPlay', 'pause',
  'quitToMenu', 'teleport', 'escapeSchool', 'win', 'startEnding', 'updateEnding', 'pickDog', 'finishEnding',
  'scareTick', 'computeVis', 'fmtTime', 'spawnItems', 'interact', 'dropItem', 'useItem', 'selectSlot', 'updateInv',
  'saveSecret', 'updatePhones', 'updateSmiler', 'vanishSmiler', 'enterFarlands', 'updateMoon', 'crash', 'moonSolid',
  'buildMoonWorld'];
// Operations on one entity, named by its index; the engine refuses an index that names none.
const ON_ENTITY = ['die', 'grab', 'pickDest', 'updateHunter', 'updateStalker', 'stalkerThink', 'fetchAway', 'release'];

// What the engine refuses, the page can catch.
function refused(what, ok) {
  if (ok === false || ok === null) throw new RangeError(what);
  return ok;
}

// A player of the list by index, or none.
function player(i) {
  if (i === -2) throw new RangeError('no such entity');
  return i >= 0 ? root('PLAYERS')[i] : null;
}

// Shows a frame the engine drew.
function shown(f) {
  if (f.drawn) present(f);
}

// The handle: the page's own values in `own`, everything else looked up in the engine when asked for.
export function makeHandle(own) {
  const ops = {
    step: (dt) => shown(engine.step(dt)),
    render: () => present(engine.render()),
    present: () => present(engine.frame()),
    drawTags: () => drawTags(engine.frame()),
    refit: (w, h) => shown(engine.refit(w, h)),
    bfs(field, start, hiddenOnly, allow = -1, block = -1) {
      const f = distanceIndex(field);
      const p = refused('no such cell: ' + start, engine.bfs(f, start, hiddenOnly, allow, block) || null);
      return new Int16Array(buffer(), p, current().byName.get('grid').len);
    },
    bake: (rgba, n, glow = 0) => refused(`${n} pixels do not fit ${rgba.length} bytes`, engine.bake(Uint8Array.from(rgba), n, glow)),
    loadMap: (name) => refused('no such map: ' + name, engine.loadMap(name)),
    applyDifficulty: (name) => refused('no such difficulty: ' + name, engine.applyDifficulty(name)),
    buildLight: (fog) => refused('not a fog distance: ' + fog, engine.buildLight(fog)),
    inRoom: () => refused('the player stands off the map', engine.inRoom()),
    camObj: () => root('PLAYERS')[engine.camObj()],
    hideMenu: () => menuPort.menu('', '', ''),
    startSingle: (name) => engine.startSingle(name, screenHooks.hasAch('dismissed')),
    openRunMenu: (title = '') => engine.openRunMenu(title),
  };
  for (const name of PASSED) ops[name] = engine[name];
  for (const name of ON_ENTITY) ops[name] = (e, ...rest) => refused(`${name}: no such entity ${e}`, engine[name](e, ...rest));
  ops.nearestTarget = (e) => player(engine.nearestTarget(e));
  ops.refPlayer = (e) => player(engine.refPlayer(e));
  ops.findInteract = () => {
    engine.findInteract();
    return root('interactT');
  };
  ops.addItem = (type) => refused('no such item type: ' + type, engine.addItem(type));
  ops.spawnSmiler = (kind) => refused('no such Smiler kind: ' + kind, engine.spawnSmiler(kind));
  // The face of o (the Smiler, or anything with x and y) is on the screen and in sight.
  ops.faceSeen = (o) => refused('nothing to look at', o ? engine.faceSeen(Number(o.x), Number(o.y)) : engine.faceSeen());
  ops.stalkerSeen = (e) => refused('no such entity ' + e, engine.stalkerSeen(e) < 0 ? null : engine.stalkerSeen(e) === 1);
  const base = Object.assign(own, ops);
  return new Proxy(base, {
    get(target, prop) {
      if (typeof prop !== 'string' || prop in target || !running()) return target[prop];
      return root(prop);
    },
    set(target, prop, value) {
      if (prop in target || !running()) {
        target[prop] = value;
        return true;
      }
      const f = current().byName.get(prop);
      if (!f) throw new TypeError(prop + ' is not a field of the game');
      write(f, value);
      return true;
    },
    has(target, prop) {
      return prop in target || (running() && current().kids.get('').has(prop));
    },
  });
}
