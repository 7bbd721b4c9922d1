// The settings record SET: its defaults, the rules for reading it back field by field, saving, and key names.
const STORE_KEY = 'drevmoor-settings';

// The bindings in the order of the rebinding list, with their names in the panel.
export const DEF_BINDS = {
  forward: 'KeyW', back: 'KeyS', left: 'KeyA', right: 'KeyD', run: 'ShiftLeft', light: 'KeyF', interact: 'KeyE',
  use: 'Mouse0', drop: 'KeyQ', slot1: 'Digit1', slot2: 'Digit2', slot3: 'Digit3', turnL: 'ArrowLeft',
  turnR: 'ArrowRight', mute: 'KeyM',
};
export const BIND_NAMES = {
  forward: 'MOVE FORWARD', back: 'MOVE BACK', left: 'MOVE LEFT', right: 'MOVE RIGHT', run: 'RUN', light: 'FLASHLIGHT',
  interact: 'INTERACT / PICK UP', use: 'USE ITEM', drop: 'DROP ITEM', slot1: 'ITEM SLOT 1', slot2: 'ITEM SLOT 2',
  slot3: 'ITEM SLOT 3', turnL: 'TURN LEFT', turnR: 'TURN RIGHT', mute: 'MUTE',
};

// The touch layout: each control's centre as fractions of the window and its size factor; the editor's names and
// base sizes in layout pixels.
export const DEF_LAYOUT = {
  stick: { x: 0.15, y: 0.72, s: 1 }, bRun: { x: 0.9, y: 0.78, s: 1 }, bAct: { x: 0.9, y: 0.5, s: 1 },
  bLight: { x: 0.77, y: 0.84, s: 1 }, bDrop: { x: 0.77, y: 0.6, s: 1 }, bPause: { x: 0.95, y: 0.1, s: 1 },
  inv: { x: 0.5, y: 0.86, s: 1 },
};
export const LAY_ELS = {
  stick: { name: 'MOVE STICK', w: 124, h: 124, shape: 'round' }, bRun: { name: 'RUN', w: 96, h: 96, shape: 'round' },
  bAct: { name: 'INTERACT', w: 78, h: 78, shape: 'round' }, bLight: { name: 'LIGHT', w: 68, h: 68, shape: 'round' },
  bDrop: { name: 'DROP', w: 58, h: 58, shape: 'round' }, bPause: { name: 'MENU', w: 52, h: 52, shape: 'square' },
  inv: { name: 'ITEMS', w: 190, h: 90, shape: 'box' },
};
const SIZE_MIN = 0.5, SIZE_MAX = 2.2;
export const SENS_MIN = 0.2, SENS_MAX = 3;
const GFX_LEVELS = ['auto', 0, 1, 2, 3];

// Display names of input codes that are not simply their letter or digit.
const KEYN = {
  ShiftLeft: 'SHIFT', ShiftRight: 'R-SHIFT', ControlLeft: 'CTRL', ControlRight: 'R-CTRL', AltLeft: 'ALT',
  AltRight: 'R-ALT', Space: 'SPACE', Enter: 'ENTER', Tab: 'TAB', CapsLock: 'CAPS', Backspace: 'BACKSPACE',
  ArrowLeft: '←', ArrowRight: '→', ArrowUp: '↑', ArrowDown: '↓', Mouse0: 'LEFT CLICK', Mouse1: 'MIDDLE CLICK',
  Mouse2: 'RIGHT CLICK', Mouse3: 'MOUSE 4', Mouse4: 'MOUSE 5', Backquote: '`', Minus: '-', Equal: '=',
  BracketLeft: '[', BracketRight: ']', Semicolon: ';', Quote: "'", Comma: ',', Period: '.', Slash: '/',
  Backslash: '\\',
};

export function keyName(code) {
  if (!code) return '-';
  if (Object.hasOwn(KEYN, code)) return KEYN[code];
  let m;
  if ((m = /^Key([A-Z])$/.exec(code))) return m[1];
  if ((m = /^Digit(\d)$/.exec(code))) return m[1];
  if ((m = /^Numpad(.+)$/.exec(code))) return 'NUM ' + m[1].toUpperCase();
  return String(code).toUpperCase();
}

export function defaults() {
  const layout = {};
  for (const [k, v] of Object.entries(DEF_LAYOUT)) layout[k] = { ...v };
  return { sens: 1, fps: false, vol: 1, gfx: 'auto', server: '', binds: { ...DEF_BINDS }, layout };
}

const clampTo = (v, a, b) => Math.min(b, Math.max(a, v));
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const fraction = (v) => typeof v === 'number' && v >= 0 && v <= 1;

// The record from its stored JSON text, field by field: what is missing, foreign or out of range keeps its default.
export function parseSettings(text) {
  const set = defaults();
  let s;
  try {
    s = JSON.parse(text == null ? '{}' : text);
  } catch {
    return set;
  }
  if (!isRecord(s)) return set;
  if (Number(s.sens) > 0) set.sens = clampTo(Number(s.sens), SENS_MIN, SENS_MAX);
  set.fps = !!s.fps;
  if (typeof s.vol === 'number' && !Number.isNaN(s.vol)) set.vol = clampTo(s.vol, 0, 1);
  if (typeof s.server === 'string') set.server = s.server;
  if (GFX_LEVELS.includes(s.gfx)) set.gfx = s.gfx;
  if (isRecord(s.binds))
    for (const action of Object.keys(DEF_BINDS))
      if (typeof s.binds[action] === 'string') set.binds[action] = s.binds[action];
  if (isRecord(s.layout))
    for (const el of Object.keys(DEF_LAYOUT)) {
      const e = s.layout[el];
      if (isRecord(e) && fraction(e.x) && fraction(e.y) && typeof e.s === 'number' && e.s > 0)
        set.layout[el] = { x: e.x, y: e.y, s: clampTo(e.s, SIZE_MIN, SIZE_MAX) };
    }
  return set;
}

function readStored() {
  try {
    return localStorage.getItem(STORE_KEY);
  } catch {
    return null;
  }
}

export const SET = parseSettings(readStored());
// The stick's layout entry, kept current with the layout.
export const STICK = { ...SET.layout.stick };

export function saveSettings() {
  try {
    localStorage.setItem(STORE_KEY, JSON.stringify(SET));
  } catch {
    // A storage that refuses keeps the settings for this page only.
  }
}
