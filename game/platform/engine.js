// The JS side of the seam: the one module that knows the engine's exports. It instantiates the engine, answers its
// shell port with the shell modules' own methods, and hands the rest of the shell one API object.
const enc = new TextEncoder();
const dec = new TextDecoder();

// The port's methods and their arguments; 'text' arrives as a pointer and a byte length.
const PORT = {
  log: ['text'], say: ['text'], hud: ['text', 'num', 'text'], hudOn: ['bool', 'bool'], menu: ['text', 'text', 'text'],
  wantLock: [], sfx: ['text', 'num', 'num'], playSnd: ['text', 'num', 'bool'],
  voice: ['num', 'text', 'num', 'bool', 'num'], steer: ['num', 'num', 'num'], hush: ['num', 'num'],
  hum: ['num', 'num'], shake: ['text', 'bool'], buzz: ['text'], ach: ['text'], saveProf: ['text', 'num'],
  relay: ['text', 'text'], netSend: ['text'], moonArt: [], syncAudio: [], crashScreen: [],
};

// The Farlands' shapes in the engine's order.
export const SHAPES = ['pyr', 'ball', 'ring', 'cyl', 'cone', 'cube'];

// The kinds of the engine's fields, as its field table lists them.
// The field flag of a value that only the engine writes.
const FIELD_READ_ONLY = 1;
export const FT = { F64: 0, F32: 1, I32: 2, U32: 3, U8: 4, I16: 5, BOOL: 6, ENUM: 7, STRING: 8, LIST: 9, MAP: 10, NONE: 11 };

let E = null;
let memory = null;
// Views over the whole of engine memory, made again only when it grows.
let viewBuf = null, I32 = null, F64 = null;

export function buffer() {
  return memory.buffer;
}

export function running() {
  return E !== null;
}

function views() {
  if (viewBuf !== memory.buffer) {
    viewBuf = memory.buffer;
    I32 = new Int32Array(viewBuf);
    F64 = new Float64Array(viewBuf);
  }
}

// Decodes base64 text straight into bytes; the browser's own decoder where it has one.
export function fromBase64(text) {
  if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text.trim());
  const bin = atob(text.trim());
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

export function text(ptr, len) {
  return dec.decode(new Uint8Array(memory.buffer, ptr, len));
}

// Copies bytes into engine memory for one call, and frees them after it.
function withBytes(bytes, fn) {
  const p = E.alloc(bytes.length);
  new Uint8Array(memory.buffer, p, bytes.length).set(bytes);
  try {
    return fn(p, bytes.length);
  } finally {
    E.free(p);
  }
}

const withText = (s, fn) => withBytes(enc.encode(String(s)), fn);

// The frame as the last step or render left it; one record, updated in place.
export const FRAME = { fb: 0, rw: 0, rh: 0, drawn: false, tags: [], fps: 0, ms: 0 };

function readFrame(p) {
  views();
  const w = p >> 2;
  FRAME.fb = I32[w] >>> 0;
  FRAME.rw = I32[w + 1];
  FRAME.rh = I32[w + 2];
  FRAME.drawn = I32[w + 3] !== 0;
  const n = I32[w + 4], at = I32[w + 5] >>> 0;
  FRAME.fps = F64[(p + 24) >> 3];
  FRAME.ms = F64[(p + 32) >> 3];
  const tags = FRAME.tags;
  tags.length = n;
  for (let k = 0; k < n; k++) {
    const q = at + k * 32;
    const t = tags[k] || (tags[k] = { x: 0, y: 0, d: 0, name: '' });
    t.x = F64[q >> 3];
    t.y = F64[(q >> 3) + 1];
    t.d = F64[(q >> 3) + 2];
    t.name = text(I32[(q + 24) >> 2] >>> 0, I32[(q + 28) >> 2]);
  }
  return FRAME;
}

// The field table, read again only when its generation moves on.
let table = { gen: -1, fields: [] };

function readNames(p, n) {
  const pairs = new Int32Array(memory.buffer, p, n * 2);
  const names = [];
  for (let i = 0; i < n; i++) names.push(text(pairs[i * 2] >>> 0, pairs[i * 2 + 1]));
  return names;
}

function fieldTable() {
  const gen = E.fieldsGen();
  if (gen === table.gen) return table;
  const n = E.fieldCount();
  const w = new Int32Array(memory.buffer, E.fieldTable(), n * 8);
  const fields = [];
  for (let i = 0; i < n; i++) {
    const r = i * 8;
    fields.push({
      name: text(w[r] >>> 0, w[r + 1]), ptr: w[r + 2] >>> 0, type: w[r + 3], len: w[r + 4], flags: w[r + 5],
      names: w[r + 6] ? readNames(w[r + 6] >>> 0, w[r + 7]) : null,
    });
  }
  table = { gen, fields };
  return table;
}

function sprites() {
  const n = E.spriteCount();
  const w = new Int32Array(memory.buffer, E.spriteTable(), n * 4);
  const out = [];
  for (let i = 0; i < n; i++)
    out.push({ name: text(w[i * 4] >>> 0, w[i * 4 + 1]), glow: w[i * 4 + 2], picture: w[i * 4 + 3] !== 0 });
  return out;
}

// The engine as the rest of the shell calls it.
export const engine = {
  boot: (winW, winH) => E.boot(winW, winH),
  showMenu: () => E.showMenu(),
  frameBegin: (now, hold) => E.frameBegin(now, hold ? 1 : 0),
  step: (dt) => readFrame(E.step(dt)),
  // The frame with the window's figures when this frame closed an accounting window, else null.
  frameEnd: (ms, visible) => {
    const p = E.frameEnd(ms, visible ? 1 : 0);
    return p ? readFrame(p) : null;
  },
  render: () => readFrame(E.render()),
  frame: () => readFrame(E.frame()),
  setRes: (idx) => E.setRes(idx),
  buildLight: (fog) => E.buildLight(fog) === 1,
  buildRows: () => E.buildRows(),
  unFish: (x, y) => Array.from(new Float64Array(memory.buffer, E.unFish(x, y), 2)),
  // Null when the pixels do not fit the bytes handed in.
  bake: (rgba, n, glow) => withBytes(rgba, (p, len) => {
    const out = E.bake(p, len, n, glow);
    return out ? new Uint32Array(memory.buffer, out, n * 24).slice() : null;
  }),
  sprites,
  loadSprite: (name, rgba, w, h, glow) =>
    withBytes(rgba, (p, bytes) => withText(name, (s, len) => E.loadSprite(s, len, p, bytes, w, h, glow) === 1)),
  loadSky: (rgba) => withBytes(rgba, (p, n) => E.loadSky(p, n) === 1),
  inFarlands: () => E.inFarlands() === 1,
  enterFarlands: () => E.enterFarlands() === 1,
  updateMoon: (dt) => E.updateMoon(dt),
  crash: () => E.crash(),
  // The cell value at a point, or null outside the Farlands.
  moonSolid: (x, y) => {
    const v = E.moonSolid(x, y);
    return v < 0 ? null : v;
  },
  // A fresh moon as a visit builds one: the cells and the shapes.
  buildMoonWorld: () => {
    views();
    const w = E.buildMoonWorld() >> 2;
    const g = new Uint8Array(memory.buffer, I32[w] >>> 0, I32[w + 1]).slice();
    const at = I32[w + 2] >>> 0, n = I32[w + 3];
    const objs = [];
    for (let i = 0; i < n; i++) {
      const q = at + i * 48;
      objs.push({
        x: F64[q >> 3], y: F64[(q >> 3) + 1], shape: SHAPES[I32[(q + 16) >> 2]], s: F64[(q >> 3) + 3],
        z: F64[(q >> 3) + 4], bob: F64[(q >> 3) + 5],
      });
    }
    return { g, objs };
  },
  rnd: () => E.rnd(),
  srnd: () => E.srnd(),
  loadMap: (name) => withText(name, (p, n) => E.loadMap(p, n) === 1),
  applyDifficulty: (name) => withText(name, (p, n) => E.applyDifficulty(p, n) === 1),
  reset: () => E.reset(),
  solid: (x, y) => E.solid(x, y) === 1,
  canStand: (x, y) => E.canStand(x, y) === 1,
  los: (x0, y0, x1, y1, thru) => E.los(x0, y0, x1, y1, thru ? 1 : 0) === 1,
  fatLos: (x0, y0, x1, y1) => E.fatLos(x0, y0, x1, y1) === 1,
  // Null when the player stands off the map.
  inRoom: () => {
    const r = E.inRoom();
    return r < 0 ? null : r === 1;
  },
  // Distance field f: 0-2 the spare fields HID, TRUE and REACH, 3-5 the entities'. Null for a cell off the map.
  bfs: (f, start, hiddenOnly, allow, block) => E.bfs(f, start, hiddenOnly ? 1 : 0, allow, block),
  fieldTable,
  // Input.
  key: (code, down) => withText(code, (p, n) => E.key(p, n, down ? 1 : 0)),
  releaseKeys: () => E.releaseKeys(),
  press: (code) => withText(code, (p, n) => E.press(p, n)),
  toggleLight: () => E.toggleLight(),
  look: (dx, dy, sens) => E.look(dx, dy, sens),
  touchLook: (dx, dy, sens, winW) => E.touchLook(dx, dy, sens, winW),
  stick: (mx, my, run) => E.stick(mx, my, run ? 1 : 0),
  setBind: (action, code) => withText(action, (a, an) => withText(code, (c, cn) => E.setBind(a, an, c, cn) === 1)),
  setTouchMode: (on) => E.setTouchMode(on ? 1 : 0),
  wheel: (dir) => E.wheel(dir),
  tapSlot: (k) => E.tapSlot(k),
  refit: (w, h) => readFrame(E.refit(w, h)),
  // The run flow.
  setDur: (name, secs) => withText(name, (p, n) => E.setDur(p, n, secs) === 1),
  startSingle: (name, hardOpen) => withText(name, (p, n) => E.startSingle(p, n, hardOpen ? 1 : 0)),
  startPlay: () => E.startPlay(),
  pause: () => E.pause(),
  openRunMenu: (title) => withText(title, (p, n) => E.openRunMenu(p, n)),
  quitToMenu: () => E.quitToMenu(),
  state: () => stateNames()[E.state()],
  partyMenu: () => E.partyMenu() === 1,
  netRun: () => E.netRun() === 1,
  netHost: () => E.netHost() === 1,
  relay: (from, json) => withText(from, (f, fn) => withText(json, (p, n) => E.relay(f, fn, p, n))),
  runStart: (json, cid, name) => withText(json, (p, n) => withText(cid, (c, cn) => withText(name, (a, an) =>
    E.runStart(p, n, c, cn, a, an) === 1))),
  partyChanged: (json) => withText(json, (p, n) => E.partyChanged(p, n) === 1),
  abortRun: (reason) => withText(reason, (p, n) => E.abortRun(p, n)),
  nextSpectate: () => E.nextSpectate(),
  ticker: (now) => E.ticker(now) === 1,
  // A number or flag of the engine's records by its path, as the debug handle lists it; undefined for other kinds.
  field(name) {
    const f = fieldTable().fields.find((x) => x.name === name);
    if (!f) return undefined;
    views();
    if (f.type === FT.BOOL) return new Uint8Array(memory.buffer, f.ptr, 1)[0] !== 0;
    if (f.type === FT.I32) return I32[f.ptr >> 2];
    return f.type === FT.F64 ? F64[f.ptr >> 3] : undefined;
  },
  // Writes a flag or number of the engine's records by its path; false for a field that is read-only or not plain.
  setField(name, v) {
    const f = fieldTable().fields.find((x) => x.name === name);
    if (!f || f.flags & FIELD_READ_ONLY) return false;
    views();
    if (f.type === FT.BOOL) new Uint8Array(memory.buffer, f.ptr, 1)[0] = v ? 1 : 0;
    else if (f.type === FT.F64) F64[f.ptr >> 3] = Number(v);
    else if (f.type === FT.I32) I32[f.ptr >> 2] = Number(v);
    else return false;
    return true;
  },
  alive: () => E.alive() === 1,
  stamOut: () => E.stamOut() === 1,
  loadScare: (name, rgba, w, h) =>
    withBytes(rgba, (p, bytes) => withText(name, (s, len) => E.loadScare(s, len, p, bytes, w, h) === 1)),
  playAgain: () => E.playAgain(),
  fmtTime: (secs) => {
    views();
    const p = E.fmtTime(secs) >> 2;
    return text(I32[p] >>> 0, I32[p + 1]);
  },
  // The entities and the outcomes, for the debug handle; false where the engine refuses the entity named.
  die: (who) => E.die(who) === 1,
  grab: (e) => E.grab(e) === 1,
  teleport: () => E.teleport(),
  escapeSchool: () => E.escapeSchool(),
  win: () => E.win(),
  startEnding: () => E.startEnding(),
  updateEnding: (dt) => E.updateEnding(dt),
  pickDog: () => E.pickDog(),
  finishEnding: () => E.finishEnding(),
  spawnItems: () => E.spawnItems(),
  findInteract: () => E.findInteract(),
  interact: () => E.interact(),
  dropItem: () => E.dropItem(),
  useItem: () => E.useItem(),
  // true when it went into a slot, false when full, null for a type that is none.
  addItem: (type) => withText(String(type), (p, n) => [null, false, true][E.addItem(p, n) + 1]),
  selectSlot: (i) => E.selectSlot(i),
  updateInv: () => E.updateInv(),
  saveSecret: () => E.saveSecret(),
  updatePhones: (dt) => E.updatePhones(dt),
  updateSmiler: (dt) => E.updateSmiler(dt),
  spawnSmiler: (kind) => [null, false, true][E.spawnSmiler(kind) + 1],
  vanishSmiler: () => E.vanishSmiler(),
  // null when there is no Smiler or the point lies off the map.
  faceSeen: (x, y) => [null, false, true][(x === undefined ? E.faceSeen(0, 0, 1) : E.faceSeen(x, y, 0)) + 1],
  setProf: (secret, rot) => withText(secret || '', (p, n) => E.setProf(p, n, rot)),
  scareTick: (dt) => E.scareTick(dt),
  pickDest: (e, away) => E.pickDest(e, away ? 1 : 0) === 1,
  nearestTarget: (e) => E.nearestTarget(e),
  refPlayer: (e) => E.refPlayer(e),
  updateHunter: (e, dt) => E.updateHunter(e, dt) === 1,
  updateStalker: (e, dt) => E.updateStalker(e, dt) === 1,
  stalkerThink: (e) => E.stalkerThink(e) === 1,
  stalkerSeen: (e) => E.stalkerSeen(e),
  computeVis: () => E.computeVis(),
  fetchAway: (e) => E.fetchAway(e) === 1,
  release: (e, fromFetch) => E.release(e, fromFetch ? 1 : 0) === 1,
  // The steps of play, for the debug handle.
  update: (dt) => E.update(dt),
  updatePlayer: (dt) => E.updatePlayer(dt) === 1,
  updateDoors: (dt) => E.updateDoors(dt),
  worldTick: (dt) => E.worldTick(dt),
  threat: (dt) => E.threat(dt),
  hudTick: (dt) => E.hudTick(dt),
  syncMe: () => E.syncMe(),
  angDiff: (a, b) => E.angDiff(a, b),
  camObj: () => E.camObj(),
  isDown: (action) => withText(action, (p, n) => E.isDown(p, n) === 1),
  say: (text, secs) => withText(text, (p, n) => E.say(p, n, secs)),
};

// The game states' names, as the engine lists them with its fields.
let STATES = null;
function stateNames() {
  if (!STATES) STATES = fieldTable().fields.find((f) => f.name === 'state').names;
  return STATES;
}

// Instantiates the engine; `port` holds the shell's implementation of every method the engine may ask for.
export async function startEngine(bytes, port) {
  const imports = { dm: {} };
  for (const [name, args] of Object.entries(PORT)) {
    const impl = port[name];
    if (typeof impl !== 'function') throw new Error('the shell does not answer the engine\'s ' + name);
    imports.dm[name] = (...raw) => {
      const vals = [];
      for (let i = 0, k = 0; i < args.length; i++) {
        if (args[i] === 'text') vals.push(text(raw[k++] >>> 0, raw[k++]));
        else if (args[i] === 'bool') vals.push(raw[k++] !== 0);
        else vals.push(raw[k++]);
      }
      return impl(...vals);
    };
  }
  const { instance } = await WebAssembly.instantiate(bytes, imports);
  E = instance.exports;
  memory = E.memory;
  E._initialize();
  const seed = new Uint32Array(2);
  crypto.getRandomValues(seed);
  E.init(seed[0], seed[1]);
  return engine;
}
