// The debug handle __G: the engine's fields by name, live over its memory, and its main operations.
import { E, buffer, putBytes, putStr, str } from './engine.js';

// Field types as the engine lists them.
const FT = { F64: 0, F32: 1, I32: 2, U32: 3, U8: 4, I16: 5, BOOL: 6, STATE: 7, PLAYER_STATE: 8, DIFF: 9, STRING: 10 };
const ARRAYS = {
  [FT.F64]: Float64Array, [FT.F32]: Float32Array, [FT.I32]: Int32Array, [FT.U32]: Uint32Array,
  [FT.U8]: Uint8Array, [FT.I16]: Int16Array, [FT.BOOL]: Uint8Array,
};
const DISTANCE_FIELDS = ['HID', 'TRUE', 'REACH', 'ents.0', 'ents.1', 'ents.2'];

function fields() {
  const n = E.dm_fields();
  const count = E.dm_field_count();
  const recs = new Int32Array(buffer(), n, count * 5);
  const out = [];
  for (let i = 0; i < count; i++) {
    const r = i * 5;
    out.push({ name: str(recs[r]), ptr: recs[r + 1] >>> 0, type: recs[r + 2], len: recs[r + 3], w: recs[r + 4] });
  }
  return out;
}

function read(f) {
  const dv = new DataView(buffer());
  switch (f.type) {
    case FT.F64: return dv.getFloat64(f.ptr, true);
    case FT.F32: return dv.getFloat32(f.ptr, true);
    case FT.I32: return dv.getInt32(f.ptr, true);
    case FT.U32: return dv.getUint32(f.ptr, true);
    case FT.U8: return dv.getUint8(f.ptr);
    case FT.I16: return dv.getInt16(f.ptr, true);
    case FT.BOOL: return dv.getUint8(f.ptr) !== 0;
    case FT.STATE: return str(E.dm_state_name(dv.getInt32(f.ptr, true)));
    case FT.PLAYER_STATE: return str(E.dm_player_state_name(dv.getInt32(f.ptr, true)));
    case FT.DIFF: return str(E.dm_diff_key(dv.getInt32(f.ptr, true)));
    case FT.STRING: return str(f.ptr);
  }
  return undefined;
}

function write(f, v) {
  const dv = new DataView(buffer());
  switch (f.type) {
    case FT.F64: dv.setFloat64(f.ptr, Number(v), true); break;
    case FT.I32: dv.setInt32(f.ptr, Number(v), true); break;
    case FT.U32: dv.setUint32(f.ptr, Number(v) >>> 0, true); break;
    case FT.BOOL: dv.setUint8(f.ptr, v ? 1 : 0); break;
    case FT.STATE: {
      putStr(v);
      const s = E.dm_state_by_name();
      if (s < 0) throw new RangeError('no such game state: ' + v);
      dv.setInt32(f.ptr, s, true);
      break;
    }
    default: throw new TypeError(f.name + ' cannot be written');
  }
}

function leaf(f) {
  if (f.len < 0) return read(f);
  const A = ARRAYS[f.type];
  return new A(buffer(), f.ptr, f.len);
}

// Builds the value under one root name: a leaf, or records whose leaves read and write engine memory.
function build(root, list) {
  const exact = list.find((f) => f.name === root);
  if (exact) return leaf(exact);
  const under = list.filter((f) => f.name.startsWith(root + '.'));
  if (!under.length) return undefined;
  const top = /^\d+$/.test(under[0].name.slice(root.length + 1).split('.')[0]) ? [] : {};
  for (const f of under) {
    const path = f.name.slice(root.length + 1).split('.');
    let node = top;
    for (let i = 0; i < path.length - 1; i++) {
      if (!(path[i] in node)) node[path[i]] = /^\d+$/.test(path[i + 1]) ? [] : {};
      node = node[path[i]];
    }
    const key = path[path.length - 1];
    if (f.len >= 0) node[key] = leaf(f);
    else
      Object.defineProperty(node, key, {
        enumerable: true,
        get: () => read(f),
        set: f.w ? (v) => write(f, v) : undefined,
      });
  }
  return top;
}

function rootNames(list) {
  return new Set(list.map((f) => f.name.split('.')[0]));
}

// The handle: plain page values in `own`, everything else looked up in the engine when asked for.
export function makeHandle(own) {
  const ops = {
    loadMap: (name) => (putStr(name), E.dm_load_map() === 1),
    applyDifficulty: (name) => (putStr(name), E.dm_apply_difficulty() === 1),
    reset: () => E.dm_reset(),
    step: (dt) => E.dm_step(dt),
    render: () => E.dm_render(),
    setRes: (i) => E.dm_set_res(i),
    buildLight: (fog) => E.dm_build_light(fog),
    buildRows: () => E.dm_build_rows(),
    solid: (x, y) => E.dm_solid(x, y) === 1,
    canStand: (x, y) => E.dm_can_stand(x, y) === 1,
    los: (x0, y0, x1, y1, thru) => E.dm_los(x0, y0, x1, y1, thru ? 1 : 0) === 1,
    fatLos: (x0, y0, x1, y1) => E.dm_fat_los(x0, y0, x1, y1) === 1,
    inRoom: () => E.dm_in_room() === 1,
    bfs(field, start, hiddenOnly, allow = -1, block = -1) {
      const f = DISTANCE_FIELDS.indexOf(field);
      if (f < 0) throw new RangeError('no such distance field: ' + field);
      const p = E.dm_bfs(f, start, hiddenOnly ? 1 : 0, allow, block);
      return p ? new Int16Array(buffer(), p, E.dm_mw() * E.dm_mh()) : null;
    },
    bake(rgba, n, glow = 0) {
      const p = putBytes(Uint8Array.from(rgba.slice(0, n * 4)));
      const out = E.dm_bake(p, n, glow);
      E.dm_free(p);
      return new Uint32Array(buffer(), out, n * 24).slice();
    },
    unFish(X, Y) {
      const p = E.dm_unfish(X, Y);
      return Array.from(new Float64Array(buffer(), p, 2));
    },
    rnd: () => E.dm_rnd(),
    srnd: () => E.dm_srnd(),
  };
  const base = Object.assign(own, ops);
  return new Proxy(base, {
    get(target, prop) {
      if (typeof prop !== 'string' || prop in target || !E) return target[prop];
      return build(prop, fields());
    },
    set(target, prop, value) {
      if (prop in target || !E) {
        target[prop] = value;
        return true;
      }
      const f = fields().find((x) => x.name === prop);
      if (!f || !f.w) throw new TypeError(prop + ' is not writable');
      write(f, value);
      return true;
    },
    has(target, prop) {
      return prop in target || (!!E && rootNames(fields()).has(prop));
    },
  });
}
