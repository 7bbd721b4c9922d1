// Input on the page: keys, mouse and touch turned into held codes, presses and look movements for the engine;
// the pointer lock and its fallback, the choice of control scheme, full screen on phones, and refitting the view.
import { engine } from '../platform/engine.js';
import { present } from '../render/view.js';
import { FLAGS } from './flags.js';
import { SET, STICK } from './settings.js';
import { applyVolume, gesture, initAudio } from '../audio/audio.js';

const APP = globalThis.DM_APP || null;
const LOOK_GUARD_MS = 150;   // browsers report one huge false movement right after the lock is gained
const STICK_R = 54, DEAD = 0.14, STICK_EDGE = 62;
const TAP_PX = 12;
const REFIT_MS = 120;
const MOBILE = /Android|iPhone|iPad|iPod|Mobile|Silk|Kindle/i;
// Keys whose default would scroll the page or move the focus.
const SUPPRESSED = new Set(['Tab', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space']);
// Browser shortcuts the launcher's window must not act on (reload, print, find, source view).
const CTRL_BLOCKED = new Set(['KeyR', 'KeyP', 'KeyF', 'KeyU']);

export const LOCK = { hadLock: false, lockAt: 0 };
// The touch record: the stick's output and run toggle, and the fingers that hold the stick and look.
export const TI = { mx: 0, my: 0, run: false, stickId: null, lookId: null, sx: 0, sy: 0, lx: 0, ly: 0, moved: 0 };
export const SCHEME = { touchMode: false };

// Hooks the settings panel fills: whether it or its layout editor is open and closing them, a rebind waiting for
// a key or mouse button, the frame-rate readout, the launcher's full screen, and a change of control scheme.
export const inputHooks = {
  settingsOpen: () => false, closeSettings() {}, layoutOpen: () => false, closeLayout() {}, remapTo: () => false,
  remapMouse: () => false, setFps() {}, setAppFull() {}, touchChanged() {},
};

const $ = (id) => document.getElementById(id);
const view = () => $('view');
const locked = () => document.pointerLockElement === view();
const inPlay = () => engine.state() === 'play' && !engine.partyMenu();
const waitingForPlay = () => ['ready', 'pause'].includes(engine.state()) || engine.partyMenu();

export function portrait() {
  return window.innerHeight > window.innerWidth;
}

export function buzz(pattern) {
  if (!SCHEME.touchMode || !navigator.vibrate) return;
  try {
    navigator.vibrate(pattern);
  } catch {
    // A refused vibration changes nothing.
  }
}

// Play begins or resumes once the lock is held, at once on a touch screen or without a lock.
function startPlay() {
  engine.startPlay();
  inputHooks.closeSettings();
  if (SCHEME.touchMode && portrait() && engine.state() === 'play') {
    if (engine.netRun()) engine.openRunMenu('');
    else engine.pause();
  }
}

function lockFailed() {
  if (LOCK.hadLock || locked()) return;
  FLAGS.noLock = true;
  if (waitingForPlay()) startPlay();
}

export function goFullscreen() {
  const el = document.documentElement;
  if (!el.requestFullscreen || document.fullscreenElement) return;
  const landscape = () => {
    try {
      const p = screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape');
      if (p && p.catch) p.catch(() => {});
    } catch {
      // Not every browser locks the orientation.
    }
  };
  try {
    const p = el.requestFullscreen({ navigationUI: 'hide' });
    if (p && p.then) p.then(landscape, () => {});
    else landscape();
  } catch {
    // A browser without full screen for pages plays in its ordinary window.
  }
}

// The engine's request for play: the pointer lock on a PC, full screen on a touch screen.
export function wantLock() {
  initAudio();
  if (SCHEME.touchMode) {
    goFullscreen();
    startPlay();
    return;
  }
  const v = view();
  if (FLAGS.noLock || !v.requestPointerLock) {
    FLAGS.noLock = true;
    startPlay();
    return;
  }
  try {
    const p = v.requestPointerLock();
    if (p && p.catch) p.catch(lockFailed);
  } catch {
    lockFailed();
  }
}

export function releaseTouch() {
  TI.stickId = null;
  TI.lookId = null;
  TI.mx = TI.my = 0;
  engine.stick(0, 0, TI.run);
  placeStick();
}

export function setRun(on) {
  TI.run = !!on;
  $('bRun').classList.toggle('on', TI.run);
  engine.stick(TI.mx, TI.my, TI.run);
}

export function setTouchMode(on) {
  on = !!on;
  if (on === SCHEME.touchMode) return;
  SCHEME.touchMode = on;
  document.body.classList.toggle('touch', on);
  engine.setTouchMode(on);
  if (on && locked()) document.exitPointerLock();
  applyLayout();
  inputHooks.touchChanged();
}

// Places the touch controls where the saved layout puts them.
export function applyLayout() {
  for (const [id, e] of Object.entries(SET.layout)) {
    const el = $(id);
    if (!el) continue;
    if (id === 'inv') {
      el.style.left = el.style.top = el.style.bottom = el.style.transform = '';
      if (SCHEME.touchMode) {
        el.style.left = e.x * 100 + '%';
        el.style.top = e.y * 100 + '%';
        el.style.bottom = 'auto';
        el.style.transform = `translate(-50%, -50%) scale(${e.s})`;
      }
      continue;
    }
    el.style.left = e.x * 100 + '%';
    el.style.top = e.y * 100 + '%';
    el.style.transform = id === 'stick' ? `scale(${e.s})` : `translate(-50%, -50%) scale(${e.s})`;
  }
  Object.assign(STICK, SET.layout.stick);
  placeStick();
}

function placeStick(x, y) {
  const s = $('stick');
  s.classList.toggle('on', x !== undefined);
  s.style.left = x !== undefined ? x + 'px' : STICK.x * 100 + '%';
  s.style.top = y !== undefined ? y + 'px' : STICK.y * 100 + '%';
  $('knob').style.transform = '';
}

function looksMobile() {
  const mm = (q) => !!(window.matchMedia && window.matchMedia(q).matches);
  const ua = navigator.userAgent || '';
  return (mm('(pointer: coarse)') && !mm('(pointer: fine)')) || MOBILE.test(ua) ||
    (navigator.maxTouchPoints > 1 && /Macintosh/.test(ua));
}

function keyDown(e) {
  // While a rebind waits, every key is the new binding and nothing else.
  if (inputHooks.remapTo(e.code)) {
    e.preventDefault();
    return;
  }
  if (APP) {
    if (e.code === 'F11' || (e.code === 'Enter' && e.altKey)) {
      e.preventDefault();
      inputHooks.setAppFull(!APP.full);
      return;
    }
    if (e.code === 'F5' || (e.ctrlKey && CTRL_BLOCKED.has(e.code))) e.preventDefault();
  }
  const t = e.target;
  if (t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA')) return;
  if (SUPPRESSED.has(e.code)) e.preventDefault();
  if (e.repeat) return;
  engine.key(e.code, true);
  if (e.code === 'Escape' && inputHooks.layoutOpen()) {
    inputHooks.closeLayout();
    return;
  }
  if (e.code === 'Escape' && inputHooks.settingsOpen()) {
    inputHooks.closeSettings();
    return;
  }
  if (inputHooks.settingsOpen()) return;
  if (e.code === 'KeyP' && !Object.values(SET.binds).includes('KeyP')) {
    inputHooks.setFps(!FLAGS.perfOn);
    return;
  }
  if (e.code === 'Escape' && FLAGS.noLock && inPlay()) {
    engine.pause();
    return;
  }
  press(e.code);
}

// Sound on or off; the sound engine applies the flag to its master volume.
export function toggleMute() {
  FLAGS.muted = !FLAGS.muted;
  applyVolume();
}

// A press: mute works in every state; the rest only in play, which the engine decides.
function press(code) {
  if (SET.binds.mute === code) toggleMute();
  else engine.press(code);
}

function mouseDown(e) {
  if (inputHooks.remapMouse(e)) return;
  if (SCHEME.touchMode || !inPlay()) return;
  if (!locked() && !FLAGS.noLock) return;
  const code = 'Mouse' + e.button;
  engine.key(code, true);
  press(code);
}

function mouseMove(e) {
  if (SCHEME.touchMode) return;
  const lockedNow = locked();
  if (!lockedNow && !FLAGS.noLock) return;
  if (lockedNow && performance.now() - LOCK.lockAt < LOOK_GUARD_MS) return;
  engine.look(e.movementX || 0, e.movementY || 0, SET.sens);
}

function wheel(e) {
  if (e.ctrlKey) e.preventDefault();
  else if (e.deltaY) engine.wheel(Math.sign(e.deltaY));
}

function lockChange() {
  if (locked()) {
    LOCK.hadLock = true;
    FLAGS.noLock = false;
    LOCK.lockAt = performance.now();
    if (waitingForPlay()) startPlay();
  } else if (engine.state() === 'play' && !FLAGS.noLock && !engine.partyMenu()) {
    engine.pause();
  }
}

function findTouch(list, id) {
  for (const t of list) if (t.identifier === id) return t;
  return null;
}

function stickMove(t) {
  const s = STICK.s;
  const R = STICK_R * s;
  let dx = t.clientX - TI.sx, dy = t.clientY - TI.sy;
  const len = Math.hypot(dx, dy);
  if (len > R) {
    dx *= R / len;
    dy *= R / len;
  }
  $('knob').style.transform = `translate(${dx / s}px, ${dy / s}px)`;
  const m = Math.min(1, len / R);
  const k = m < DEAD ? 0 : (m - DEAD) / (1 - DEAD) / m;
  TI.mx = (dx / R) * k;
  TI.my = (dy / R) * k;
  engine.stick(TI.mx, TI.my, TI.run);
}

function touchEvent(e) {
  if (e.target.closest && e.target.closest('.tbtn')) return;
  e.preventDefault();
  setTouchMode(true);
  const look = TI.lookId;
  if (TI.stickId !== null && !findTouch(e.touches, TI.stickId)) {
    TI.stickId = null;
    TI.mx = TI.my = 0;
    engine.stick(0, 0, TI.run);
    placeStick();
  }
  if (TI.lookId !== null && !findTouch(e.touches, TI.lookId)) TI.lookId = null;
  if (e.type === 'touchstart')
    for (const t of e.changedTouches) {
      const leftSide = STICK.x < 0.5;
      const inZone = leftSide ? t.clientX < 0.45 * window.innerWidth : t.clientX > 0.55 * window.innerWidth;
      if (TI.stickId === null && inZone && engine.alive()) {
        const m = STICK_EDGE * STICK.s;
        TI.stickId = t.identifier;
        TI.sx = Math.min(window.innerWidth - m, Math.max(m, t.clientX));
        TI.sy = Math.min(window.innerHeight - m, Math.max(m, t.clientY));
        placeStick(TI.sx, TI.sy);
        stickMove(t);
      } else if (TI.lookId === null) {
        TI.lookId = t.identifier;
        TI.lx = t.clientX;
        TI.ly = t.clientY;
        TI.moved = 0;
      }
    }
  if (e.type === 'touchmove')
    for (const t of e.changedTouches) {
      if (t.identifier === TI.stickId) stickMove(t);
      else if (t.identifier === TI.lookId) {
        const dx = t.clientX - TI.lx, dy = t.clientY - TI.ly;
        TI.lx = t.clientX;
        TI.ly = t.clientY;
        TI.moved += Math.abs(dx) + Math.abs(dy);
        engine.touchLook(dx, dy, SET.sens, window.innerWidth);
      }
    }
  if (e.type === 'touchend' || e.type === 'touchcancel')
    for (const t of e.changedTouches) {
      if (t.identifier === TI.stickId) {
        TI.stickId = null;
        TI.mx = TI.my = 0;
        engine.stick(0, 0, TI.run);
        placeStick();
      } else if (t.identifier === look) {
        TI.lookId = null;
        // A short tap on the look side watches the next player of a party run, for one who is out of it.
        if (TI.moved < TAP_PX) engine.nextSpectate();
      }
    }
}

// A touch button acts at once during play and swallows the click that would follow.
function button(id, act) {
  $(id).addEventListener('touchstart', (e) => {
    e.preventDefault();
    e.stopPropagation();
    setTouchMode(true);
    if (inPlay()) act();
  }, { passive: false });
}

// Settles a resize or a turn of the phone: a new render shape when the window's differs, a pause when held upright.
let refitTimer = 0;
function refit() {
  clearTimeout(refitTimer);
  refitTimer = setTimeout(() => {
    const f = engine.refit(window.innerWidth, window.innerHeight);
    if (f.drawn) present(f);
    if (SCHEME.touchMode && portrait() && inPlay()) engine.pause();
  }, REFIT_MS);
}

export function initInput() {
  setTouchMode(looksMobile());
  applyLayout();
  // A key press or click starts the sound, or brings this copy back in front.
  for (const type of ['keydown', 'pointerdown', 'touchend']) window.addEventListener(type, gesture, true);
  window.addEventListener('keydown', keyDown);
  window.addEventListener('keyup', (e) => engine.key(e.code, false));
  window.addEventListener('mousedown', mouseDown);
  window.addEventListener('mouseup', (e) => engine.key('Mouse' + e.button, false));
  window.addEventListener('mousemove', mouseMove);
  window.addEventListener('wheel', wheel, { passive: false });
  window.addEventListener('contextmenu', (e) => {
    if (!(e.target && (e.target.tagName === 'INPUT' || e.target.tagName === 'TEXTAREA'))) e.preventDefault();
  });
  window.addEventListener('blur', () => engine.releaseKeys());
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) engine.releaseKeys();
  });
  document.addEventListener('pointerlockchange', lockChange);
  document.addEventListener('pointerlockerror', lockFailed);
  const layer = $('touch');
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel'])
    layer.addEventListener(type, touchEvent, { passive: false });
  // The scheme follows the last kind of input: any touch, or a press of a real mouse.
  window.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'touch') setTouchMode(true);
    else if (e.pointerType === 'mouse') setTouchMode(false);
  });
  button('bRun', () => {
    if (!engine.stamOut()) setRun(!TI.run);
  });
  button('bAct', () => engine.press(SET.binds.interact));
  button('bDrop', () => engine.press(SET.binds.drop));
  button('bLight', () => engine.toggleLight());
  button('bPause', () => engine.pause());
  for (const slot of document.querySelectorAll('#invSlots .slot'))
    slot.addEventListener('touchstart', (e) => {
      e.preventDefault();
      setTouchMode(true);
      engine.tapSlot(Number(slot.dataset.slot));
    }, { passive: false });
  window.addEventListener('resize', refit);
  window.addEventListener('orientationchange', refit);
}
