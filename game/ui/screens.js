// The menu's screens: switching between them, the message screen, note lines, the navigation, quitting and the
// single-player run settings.
import { hasAch } from '../online/profile.js';
import { engine } from '../platform/engine.js';
import { needLogin } from '../core/guest.js';
import { SCHEME, wantLock } from '../core/input.js';
import { esc } from '../core/text.js';
import { initAudio, syncAudio } from '../audio/audio.js';
import { sfx } from '../audio/sfx.js';

const APP = globalThis.DM_APP || null;
const WIDE = new Set(['lobby', 'ach', 'list']);
const QUIT_SHOW_MS = 150;
const FOCUS_MS = 30;
const SHAKE_MS = 350;

const $ = (id) => document.getElementById(id);
const menuEl = () => $('menu');

export const MENU = { screen: 'boot' };
// The single-player run settings, for the life of the page.
export const SPSET = { map: 'school', diff: 'normal' };
// Hooks for what the settings panel, the profile and the online screens provide: a screen's own work when it
// opens, the engine's menu screens they draw, and the screen "home" means.
export const screenHooks = { openSettings() {}, hasAch, enter: {}, menu: {}, homeScreen: () => 'title' };

// A menu button pressed: the gesture that may start the sound, and the click.
export function clickSound() {
  initAudio();
  sfx.click();
}

export function setNote(id, text, ok) {
  const el = $(id);
  if (!el) return;
  el.textContent = text || '';
  el.classList.toggle('ok', !!ok);
}

export function goScreen(s) {
  const menu = menuEl();
  MENU.screen = s;
  for (const sec of menu.querySelectorAll('section')) sec.hidden = sec.dataset.s !== s;
  menu.dataset.s = s;
  menu.classList.toggle('centre', s === 'msg');
  menu.classList.toggle('login', s === 'login');
  menu.classList.toggle('wide', WIDE.has(s));
  const st = engine.state();
  if (s !== 'msg' && st !== 'play' && st !== 'pause') menu.classList.remove('dim');
  ENTRY[s]?.();
  screenHooks.enter[s]?.();
}

const ENTRY = {
  sp: () => drawRun('spRun', SPSET, true, () => drawRun('spRun', SPSET, true, null)),
  code: () => {
    setNote('codeMsg', '');
    setTimeout(() => {
      if (!SCHEME.touchMode) $('codeIn').focus();
    }, FOCUS_MS);
  },
  login: () => setNote('lgMsg', ''),
  title: () => {
    if (!menuEl().classList.contains('dim')) $('col').scrollTo(0, 0);
  },
};

export function msgScreen(title, sub, buttons, html) {
  const menu = menuEl();
  menu.hidden = false;
  $('msgTitle').textContent = title;
  if (html) $('msgSub').innerHTML = sub;
  else $('msgSub').textContent = sub;
  const box = $('msgBtns');
  box.replaceChildren();
  for (const [label, action] of buttons) {
    const b = document.createElement('button');
    b.className = 'item';
    b.textContent = label;
    b.addEventListener('click', (e) => {
      e.stopPropagation();
      clickSound();
      action();
    });
    box.appendChild(b);
  }
  goScreen('msg');
}

export function quitGame() {
  if (APP && typeof APP.quit === 'function') {
    APP.quit();
    return;
  }
  try {
    window.close();
  } catch {
    // A tab the page did not open stays open.
  }
  setTimeout(() => msgScreen('THANKS FOR PLAYING', 'You can close this tab now.', [
    ['BACK TO THE MENU', () => goScreen('title')],
  ]), QUIT_SHOW_MS);
}

function card(value, title, lines, { selected, locked, hard, disabled }) {
  const c = document.createElement('button');
  c.className = 'card' + (selected ? ' sel' : '') + (locked ? ' locked' : '') + (hard ? ' hard' : '');
  c.dataset.v = value;
  c.disabled = !!disabled;
  c.innerHTML = `<b>${esc(title)}</b>` + lines.map((l) => `<small>${esc(l)}</small>`).join('');
  return c;
}

// The run-settings block: the map, always the school, and the difficulty, Hard locked until an escape on Normal.
export function drawRun(boxId, set, editable, onChange) {
  const box = $(boxId);
  const hardOpen = screenHooks.hasAch('dismissed') || (!editable && set.diff === 'hard');
  box.replaceChildren();
  const lab = (t) => Object.assign(document.createElement('div'), { className: 'lab', textContent: t });
  const maps = Object.assign(document.createElement('div'), { className: 'cards' });
  const school = card('school', 'SCHOOL', ['The school. Rust in every classroom.'], { selected: true, disabled: true });
  school.insertAdjacentHTML('afterbegin', '<div class="mapPic"></div>');
  maps.appendChild(school);
  const diffs = Object.assign(document.createElement('div'), { className: 'cards' });
  diffs.appendChild(card('normal', 'NORMAL', ['6 rust · the original school'],
    { selected: set.diff === 'normal', disabled: !editable }));
  diffs.appendChild(card('hard', 'HARD',
    hardOpen ? ['12 rust · bigger school', 'black fog · faster enemies'] : ['LOCKED', 'escape on Normal to unlock'],
    { selected: set.diff === 'hard', locked: !hardOpen, hard: true, disabled: !editable }));
  box.append(lab('MAP'), maps, lab('DIFFICULTY'), diffs);
  if (!editable) return;
  diffs.addEventListener('click', (e) => {
    const c = e.target.closest('.card');
    if (!c) return;
    e.stopPropagation();
    if (c.dataset.v === 'hard' && !screenHooks.hasAch('dismissed')) {
      c.classList.remove('shake');
      void c.offsetWidth;  // restart the shake even mid-shake
      c.classList.add('shake');
      setTimeout(() => c.classList.remove('shake'), SHAKE_MS);
      sfx.locked();
      return;
    }
    sfx.click();
    set.diff = c.dataset.v;
    if (onChange) onChange();
  });
}

// The engine's request to show the menu: hidden, home (login or title), the end of a run, or the run menu.
export const menuPort = {
  menu(screen, title, sub) {
    syncAudio();
    const menu = menuEl();
    if (!screen) {
      menu.hidden = true;
      return;
    }
    menu.hidden = false;
    if (screen === 'home') {
      menu.classList.remove('dim');
      if (document.pointerLockElement) document.exitPointerLock();
      goScreen(needLogin() ? 'login' : screenHooks.homeScreen());
      return;
    }
    if (screenHooks.menu[screen]) {
      menu.classList.remove('dim');
      if (document.pointerLockElement) document.exitPointerLock();
      screenHooks.menu[screen](title, sub);
      return;
    }
    if (screen === 'end') {
      menu.classList.remove('dim');
      if (document.pointerLockElement) document.exitPointerLock();
      msgScreen(title, sub, [['PLAY AGAIN', () => engine.playAgain()], ['MAIN MENU', () => engine.showMenu()]]);
      return;
    }
    menu.classList.add('dim');
    const play = title === 'PAUSED' ? 'RESUME' : SCHEME.touchMode ? 'TAP TO PLAY' : 'CLICK TO PLAY';
    msgScreen(title, sub, [[play, wantLock], ['SETTINGS', () => screenHooks.openSettings()],
      ['QUIT TO MAIN MENU', () => engine.quitToMenu()]]);
  },
};

export function initScreens() {
  const menu = menuEl();
  menu.addEventListener('click', (e) => {
    const el = e.target.closest('[data-go], [data-act]');
    if (!el || el.disabled) return;
    clickSound();
    if (el.dataset.go) goScreen(el.dataset.go);
    else if (el.dataset.act === 'settings') screenHooks.openSettings();
    else if (el.dataset.act === 'quit') quitGame();
  });
  menu.addEventListener('scroll', () => menu.scrollTo(0, 0));
  $('spStart').addEventListener('click', () => {
    clickSound();
    engine.startSingle(SPSET.diff, screenHooks.hasAch('dismissed'));
  });
}
