// The settings panel (general, controls and online tabs), key and mouse rebinding, and the touch-layout editor.
import { engine } from '../platform/engine.js';
import { present } from '../render/view.js';
import { FLAGS } from '../core/flags.js';
import {
  BIND_NAMES, DEF_BINDS, DEF_LAYOUT, LAY_ELS, SENS_MAX, SENS_MIN, SET, keyName, saveSettings,
} from '../core/settings.js';
import { SCHEME, applyLayout, inputHooks } from '../core/input.js';
import { session, setGuestOk } from '../core/guest.js';
import { $, clamp } from '../core/text.js';
import { applyVolume } from '../audio/audio.js';
import { DEFAULT_SERVER, netConnect, serverUrl } from '../online/net.js';
import { logout, netUi, onUi, stateWord } from '../online/account.js';
import { clickSound, goScreen, screenHooks } from './screens.js';

const APP = globalThis.DM_APP || null;
const LAY_SIZE_MIN = 0.6, LAY_SIZE_MAX = 2;
const LAY_X_MIN = 0.03, LAY_X_MAX = 0.97, LAY_Y_MIN = 0.05, LAY_Y_MAX = 0.95;
// A mouse press this soon after a row was clicked is the same click, not the new binding.
const MOUSE_BIND_MS = 250;
// Graphics levels: AUTO starts at MED on a PC and at LOW in touch mode.
const AUTO_PC = 1, AUTO_TOUCH = 2;
// States where the frame loop does not draw the world (pause) or draws it behind the menu: one frame shows a change.
const STILL = new Set(['pause', 'title', 'ready']);
const FIRST_CTL = 'bRun';

export let setOpen = false;
// The action waiting for its new code, and when it started waiting.
export let remapAction = null;
export let remapAt = 0;
// The controls tab is in its editing mode (PC only).
let ctlEdit = false;
// The layout editor: its working copy of the layout and the selected control, while it is open.
export let layWork = null;
export let laySel = null;
let layOpen = false;
// The click that follows a mouse press taken as a binding must not also press what lies under it.
let swallowClick = false;

const copyLayout = (lay) => Object.fromEntries(Object.entries(lay).map(([k, v]) => [k, { ...v }]));
const inRun = () => ['play', 'pause'].includes(engine.state()) || document.body.classList.contains('ending');
// On the menus: the menu layer shows and no run is going on behind it.
const onMenus = () => !$('menu').hidden && !['play', 'pause'].includes(engine.state());

function setToggle(id, on) {
  const t = $(id);
  t.textContent = on ? 'ON' : 'OFF';
  t.classList.toggle('on', !!on);
}

// The counter shows "-- FPS" from the moment it appears until the frame loop measures.
function showPerf() {
  const p = $('perf');
  if (FLAGS.perfOn && p.hidden) p.innerHTML = '<b>-- FPS</b>';
  p.hidden = !FLAGS.perfOn;
}

export function setFps(on) {
  SET.fps = FLAGS.perfOn = !!on;
  saveSettings();
  setToggle('sFps', SET.fps);
  showPerf();
}

function markGfx() {
  for (const b of $('sGfx').children) b.classList.toggle('on', b.dataset.gfx === String(SET.gfx));
}

export function applyGfx() {
  const auto = SET.gfx === 'auto';
  engine.setField('resAuto', auto);
  // A resolution's tables take a while to build: a level already in force is kept as it is.
  const level = auto ? (SCHEME.touchMode ? AUTO_TOUCH : AUTO_PC) : SET.gfx;
  if (engine.field('resIdx') !== level) engine.setRes(level);
  markGfx();
  if (STILL.has(engine.state())) present(engine.render());
}

export function setAppFull(on) {
  if (!APP || typeof APP.fullscreen !== 'function') return;
  APP.fullscreen(!!on);
  setToggle('sFull', on);
}

function showTab(tab) {
  for (const t of $('setTabs').children) t.classList.toggle('on', t.dataset.tab === tab);
  for (const p of document.querySelectorAll('#setBox .pane')) p.hidden = p.dataset.tab !== tab;
  if (tab === 'controls') drawControls(false);
  if (tab === 'online') {
    $('sSrv').value = SET.server;
    netUi();
  }
}

export function openSettings(tab) {
  setOpen = true;
  remapAction = null;
  $('sSens').value = SET.sens;
  $('sSensV').textContent = SET.sens.toFixed(1);
  $('sVol').value = SET.vol;
  $('sVolV').textContent = Math.round(SET.vol * 100) + '%';
  setFps(FLAGS.perfOn);
  markGfx();
  $('sQuit').hidden = !inRun();
  showTab(tab || 'general');
  $('set').hidden = false;
}

// The layout editor belongs to the panel: closing the panel (a party run starting, play resuming) closes it too,
// unsaved, so that it never stays over the game.
export function closeSettings() {
  setOpen = false;
  remapAction = null;
  $('set').hidden = true;
  if (layOpen) closeLayout();
}

// The touch scheme's list: what each on-screen control does.
const TOUCH_HELP = [
  ['LEFT THUMB', 'drag to move'], ['RIGHT THUMB', 'drag to look around'],
  ['RUN', 'sprint on / off — 5 seconds of stamina'],
  ['INTERACT', 'pick up rust and items (lights up when something is in reach)'],
  ['LIGHT', 'flashlight on / off (starts off)'], ['ITEM BOXES', 'tap to pick, tap again to use'],
  ['DROP', 'drop the picked item'], ['\u275a\u275a', 'menu'],
];

function pcHelp() {
  const k = (...actions) => actions.map((a) => keyName(SET.binds[a])).join(' ');
  return [
    [k('forward', 'left', 'back', 'right'), 'move'],
    ['MOUSE', 'look around (' + k('turnL', 'turnR') + ' also turn)'],
    [k('run'), 'run — 5 seconds of stamina'], [k('light'), 'flashlight on / off (starts off)'],
    [k('interact'), 'pick up rust and items'], [k('use'), 'use the picked item'], [k('drop'), 'drop the picked item'],
    ['WHEEL / ' + k('slot1', 'slot2', 'slot3'), 'pick an item'], [k('mute'), 'mute'], ['ESC', 'menu'],
  ];
}

function helpRow(key, text) {
  const row = document.createElement('div');
  row.className = 'krow';
  const kbd = document.createElement('kbd');
  kbd.textContent = key;
  const span = document.createElement('span');
  span.textContent = text;
  row.append(kbd, span);
  return row;
}

function bindRow(action) {
  const row = document.createElement('div');
  row.className = 'krow bind';
  const name = document.createElement('span');
  name.textContent = BIND_NAMES[action];
  const b = document.createElement('button');
  b.dataset.action = action;
  const waiting = remapAction === action;
  b.className = 'kbtn' + (waiting ? ' wait' : '');
  b.textContent = waiting ? 'PRESS A KEY' : keyName(SET.binds[action]);
  row.append(name, b);
  return row;
}

export function drawControls(edit) {
  const editing = !!edit && !SCHEME.touchMode;
  ctlEdit = editing;
  $('sCtlBtn').textContent = SCHEME.touchMode ? 'MOVE / RESIZE BUTTONS' : editing ? 'DONE' : 'CUSTOMIZE';
  $('sCtlNote').hidden = !editing;
  const list = $('sCtlList');
  if (editing) list.replaceChildren(...Object.keys(DEF_BINDS).map(bindRow));
  else list.replaceChildren(...(SCHEME.touchMode ? TOUCH_HELP : pcHelp()).map(([k, t]) => helpRow(k, t)));
}

// Takes a key or mouse code for the waiting action; true when the code was consumed.
export function remapTo(code) {
  if (!remapAction) return false;
  if (code === 'Escape') {
    remapAction = null;
    drawControls(true);
    return true;
  }
  const old = SET.binds[remapAction];
  // Whatever held the code takes the old one, so a rebind never leaves one code bound twice.
  for (const action of Object.keys(DEF_BINDS))
    if (action !== remapAction && SET.binds[action] === code) {
      SET.binds[action] = old;
      engine.setBind(action, old);
    }
  SET.binds[remapAction] = code;
  engine.setBind(remapAction, code);
  remapAction = null;
  saveSettings();
  drawControls(true);
  return true;
}

// A mouse press while a rebind waits binds its button when it lands on the open panel, late enough not to be
// the click that started the wait.
function remapMouse(e) {
  if (!remapAction || !setOpen || !(e.target && e.target.closest && e.target.closest('#set'))) return false;
  if (performance.now() - remapAt <= MOUSE_BIND_MS) return false;
  e.preventDefault();
  swallowClick = true;
  return remapTo('Mouse' + e.button);
}

// The layout editor.

function layBox(id) {
  const el = document.createElement('div');
  el.className = 'lbox ' + LAY_ELS[id].shape;
  el.dataset.el = id;
  el.textContent = LAY_ELS[id].name;
  el.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    selectCtl(id);
    el.setPointerCapture?.(e.pointerId);
    const move = (ev) => {
      const w = layWork[id];
      w.x = clamp(ev.clientX / window.innerWidth, LAY_X_MIN, LAY_X_MAX);
      w.y = clamp(ev.clientY / window.innerHeight, LAY_Y_MIN, LAY_Y_MAX);
      drawBoxes();
    };
    const end = () => {
      el.removeEventListener('pointermove', move);
      el.removeEventListener('pointerup', end);
      el.removeEventListener('pointercancel', end);
    };
    el.addEventListener('pointermove', move);
    el.addEventListener('pointerup', end);
    el.addEventListener('pointercancel', end);
  });
  return el;
}

function drawBoxes() {
  for (const el of $('layBoxes').children) {
    const id = el.dataset.el, e = layWork[id], base = LAY_ELS[id];
    el.style.left = e.x * 100 + '%';
    el.style.top = e.y * 100 + '%';
    el.style.width = base.w * e.s + 'px';
    el.style.height = base.h * e.s + 'px';
    el.classList.toggle('sel', id === laySel);
  }
}

function selectCtl(id) {
  laySel = id;
  $('layName').textContent = LAY_ELS[id].name;
  $('laySize').value = layWork[id].s;
  drawBoxes();
}

export function openLayout() {
  layWork = copyLayout(SET.layout);
  $('layBoxes').replaceChildren(...Object.keys(DEF_LAYOUT).map(layBox));
  layOpen = true;
  $('set').hidden = true;
  $('lay').hidden = false;
  selectCtl(FIRST_CTL);
}

export function closeLayout() {
  layOpen = false;
  layWork = null;
  laySel = null;
  $('lay').hidden = true;
  if (setOpen) $('set').hidden = false;
}

function initLayout() {
  $('laySize').addEventListener('input', () => {
    if (!laySel) return;
    const v = Number($('laySize').value);
    layWork[laySel].s = clamp(Number.isNaN(v) ? 1 : v, LAY_SIZE_MIN, LAY_SIZE_MAX);
    drawBoxes();
  });
  $('laySave').addEventListener('click', () => {
    clickSound();
    SET.layout = copyLayout(layWork);
    saveSettings();
    applyLayout();
    closeLayout();
  });
  $('layReset').addEventListener('click', () => {
    clickSound();
    layWork = copyLayout(DEF_LAYOUT);
    selectCtl(laySel || FIRST_CTL);
  });
  $('layCancel').addEventListener('click', () => {
    clickSound();
    closeLayout();
  });
}

// The ONLINE tab's account and connection labels, refreshed with every other account label.
function onlineLabels() {
  $('sAcct').textContent = session.ACCT ? session.ACCT.user : 'GUEST (not logged in)';
  $('sLogout').hidden = !session.ACCT;
  const url = serverUrl();
  $('sSrvState').textContent = 'Status: ' + stateWord() + (url ? ' · ' + url : '') +
    '. Leave the box empty to use the built-in address' + (DEFAULT_SERVER ? ' (' + DEFAULT_SERVER + ')' : '') + '.';
}

function initGeneral() {
  $('sSens').addEventListener('input', () => {
    const v = Number($('sSens').value);
    SET.sens = clamp(Number.isNaN(v) ? 1 : v, SENS_MIN, SENS_MAX);
    $('sSensV').textContent = SET.sens.toFixed(1);
    saveSettings();
  });
  $('sVol').addEventListener('input', () => {
    const v = Number($('sVol').value);
    SET.vol = clamp(Number.isNaN(v) ? 1 : v, 0, 1);
    $('sVolV').textContent = Math.round(SET.vol * 100) + '%';
    saveSettings();
    applyVolume();
  });
  $('sGfx').addEventListener('click', (e) => {
    const b = e.target.closest('[data-gfx]');
    if (!b) return;
    clickSound();
    SET.gfx = b.dataset.gfx === 'auto' ? 'auto' : Number(b.dataset.gfx);
    saveSettings();
    applyGfx();
  });
  $('sFullRow').hidden = !APP;
  $('sFull').addEventListener('click', () => {
    clickSound();
    setAppFull(!APP.full);
  });
  $('sFps').addEventListener('click', () => {
    clickSound();
    setFps(!FLAGS.perfOn);
  });
}

function initControls() {
  $('sCtlBtn').addEventListener('click', () => {
    clickSound();
    if (SCHEME.touchMode) openLayout();
    else {
      remapAction = null;
      drawControls(!ctlEdit);
    }
  });
  $('sCtlReset').addEventListener('click', () => {
    clickSound();
    if (SCHEME.touchMode) {
      SET.layout = copyLayout(DEF_LAYOUT);
      saveSettings();
      applyLayout();
      return;
    }
    SET.binds = { ...DEF_BINDS };
    for (const [action, code] of Object.entries(SET.binds)) engine.setBind(action, code);
    remapAction = null;
    saveSettings();
    drawControls(ctlEdit);
  });
  $('sCtlList').addEventListener('click', (e) => {
    const b = e.target.closest('.kbtn');
    if (!b) return;
    e.stopPropagation();
    remapAction = b.dataset.action;
    remapAt = performance.now();
    drawControls(true);
  });
}

function initOnline() {
  onUi(onlineLabels);
  $('sSrvGo').addEventListener('click', () => {
    clickSound();
    SET.server = $('sSrv').value.trim();
    saveSettings();
    netConnect();
    netUi();
  });
  $('sLogout').addEventListener('click', () => {
    clickSound();
    logout(false);
    setGuestOk(false);
    closeSettings();
    if (onMenus()) goScreen('login');
  });
}

export function initSettings() {
  initGeneral();
  initControls();
  initOnline();
  initLayout();
  $('setTabs').addEventListener('click', (e) => {
    const t = e.target.closest('.tab');
    if (!t) return;
    clickSound();
    remapAction = null;
    showTab(t.dataset.tab);
  });
  $('sBack').addEventListener('click', () => {
    clickSound();
    closeSettings();
  });
  $('sQuit').addEventListener('click', () => {
    clickSound();
    closeSettings();
    engine.quitToMenu();
  });
  $('set').addEventListener('click', (e) => {
    if (e.target === $('set')) closeSettings();
  });
  // A press taken as a binding ends here: its click neither closes the panel nor presses a row again.
  window.addEventListener('mousedown', () => { swallowClick = false; }, true);
  window.addEventListener('click', (e) => {
    if (!swallowClick) return;
    swallowClick = false;
    e.stopPropagation();
    e.preventDefault();
  }, true);
  $('acct').addEventListener('click', () => {
    if (!onMenus()) return;
    clickSound();
    if (session.ACCT) openSettings('online');
    else goScreen('login');
  });
  screenHooks.openSettings = () => openSettings();
  screenHooks.closeSettings = closeSettings;
  Object.assign(inputHooks, {
    settingsOpen: () => setOpen,
    closeSettings,
    layoutOpen: () => layOpen,
    closeLayout,
    remapTo,
    remapMouse,
    setFps,
    setAppFull,
    touchChanged() {
      applyGfx();
      if (setOpen && !$('set').querySelector('.pane[data-tab="controls"]').hidden) drawControls(ctlEdit);
    },
  });
  setToggle('sFps', FLAGS.perfOn);
  showPerf();
}
