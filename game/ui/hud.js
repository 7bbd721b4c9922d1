// The HUD on the page: the message line and the pieces the engine reports changed, and showing the in-game layers.
import { keyName, SET } from '../core/settings.js';
import { SCHEME, releaseTouch } from '../core/input.js';
import { esc } from '../core/text.js';

const $ = (id) => document.getElementById(id);

// The inventory's icons, by item type, made once each from the document's pictures.
let iconURL = () => '';
const ICONS = new Map();
function icon(type) {
  if (!ICONS.has(type)) ICONS.set(type, iconURL('ico_' + type));
  return ICONS.get(type);
}

// "{action}" in an engine text names the key bound to that action.
export function withKeys(text) {
  return text.replace(/\{(\w+)\}/g, (_, action) => keyName(SET.binds[action]));
}

// What each piece does with what the engine reports.
const PIECES = {
  stamFill: (v) => { $('stamFill').style.transform = `scaleX(${v})`; },
  stam: (v, t) => {
    $('stam').classList.toggle('out', v > 0);
    $('bRun').classList.toggle('out', v > 0);
    $('stamLab').textContent = t;
  },
  chase: (v) => { $('chase').style.opacity = String(v); },
  // The message fades out; a value below 0 hides it at once.
  msg: (v) => {
    const m = $('msg');
    if (v < 0) m.style.transition = 'none';
    m.style.opacity = '0';
    if (v < 0) {
      void m.offsetWidth;
      m.style.transition = '';
    }
  },
  fxline: (v, t) => { $('fxline').textContent = t; },
  bLight: (v) => { $('bLight').classList.toggle('off', !v); },
  phoneTxt: (v, t) => { $('phoneTxt').textContent = t; },
  rumble: () => { $('view').classList.remove('rumble'); },
  // The spectate banner: a name line and a small line under it.
  spec: (v, t) => {
    $('spec').hidden = !v;
    const [line, sub = ''] = t.split('\n');
    $('specTxt').textContent = line;
    $('specSub').textContent = sub;
  },
  ending: (v) => { document.body.classList.toggle('ending', v > 0); },
  // One inventory slot shows the item type it holds, or nothing.
  slot: (k, type) => {
    const img = document.querySelector(`#invSlots .slot[data-slot="${k}"] img`);
    if (!img) return;
    img.hidden = !type;
    if (type) img.src = icon(type);
    else img.removeAttribute('src');
    img.dataset.item = type;
  },
  // The selected slot is marked and its item named above the slots.
  sel: (v, name) => {
    for (const slot of document.querySelectorAll('#invSlots .slot')) slot.classList.toggle('sel', Number(slot.dataset.slot) === v);
    $('invName').textContent = name;
  },
  prompt: (v, t) => {
    const p = $('prompt');
    p.hidden = !t;
    $('bAct').classList.toggle('pulse', !!t);
    if (!t) return;
    if (SCHEME.touchMode) p.textContent = 'TAP INTERACT · ' + t;
    else p.innerHTML = `<kbd>${esc(keyName(SET.binds.interact))}</kbd>${esc(t)}`;
  },
};

export const hudPort = {
  say(text) {
    const m = $('msg');
    m.style.transition = 'none';
    m.textContent = withKeys(text);
    m.style.opacity = '1';
    void m.offsetWidth;  // let the fade-out start from full
    m.style.transition = '';
  },
  hud(piece, value, text) {
    const write = PIECES[piece];
    if (write) write(value, text);
  },
  shake(name, on) {
    $('view').classList.toggle(name, on);
  },
  hudOn(on, paused) {
    $('hud').hidden = !on;
    $('inv').hidden = !on;
    const playing = on && !paused;
    document.body.classList.toggle('playing', playing);
    if (!playing) releaseTouch();
  },
};

// pictureURL names a picture of the document and gives its address.
export function initHud(pictureURL) {
  iconURL = pictureURL;
  $('phoneIcon').src = icon('rust');
}
