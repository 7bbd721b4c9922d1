// Accounts: signing up, logging in, staying logged in on this device, logging out, merging the profile with the
// account's, and the labels that show the account and the connection.
import { NET, DEFAULT_SERVER, netConnect, netSend, serverUrl } from './net.js';
import { PROF, ACH_IDS, cleanProf, loadProf, readProf, saveProf, setProf, profKey, store, stored, GUEST_KEY } from './profile.js';
import { session, setGuestOk } from '../core/guest.js';
import { SET, saveSettings } from '../core/settings.js';
import { engine } from '../platform/engine.js';
import { sfx } from '../audio/sfx.js';
import { initAudio } from '../audio/audio.js';
import { MENU, clickSound, goScreen, setNote } from '../ui/screens.js';

const LOGIN_KEY = 'drevmoor-login';
const NAME_RULE = /^[A-Za-z0-9_]{3,16}$/;
const PASS_MIN = 4;
const AUTH_ERRORS = {
  taken: 'That username is taken.',
  wrong: 'Wrong username or password.',
  bad: 'Usernames are 3-16 letters, numbers or _.',
  slow: 'Too many tries. Wait a minute.',
  weak: 'Passwords need at least 4 characters.',
};
const $ = (id) => document.getElementById(id);

// The pending answer to a log-in or sign-up.
let authCb = null;
// Who else wants to hear that the account or the connection changed (the multiplayer screen).
const uiHooks = [];
export const onUi = (fn) => uiHooks.push(fn);

const storeLogin = (acct) => store(LOGIN_KEY, acct ? JSON.stringify(acct) : null);

// The saved log-in of this device, when both its fields are there.
export function savedLogin() {
  try {
    const v = JSON.parse(stored(LOGIN_KEY) || 'null');
    if (v && typeof v.user === 'string' && v.user && typeof v.token === 'string' && v.token)
      return { user: v.user, token: v.token };
  } catch {
    // unreadable: none
  }
  return null;
}

// The profile changed under the game: the engine's copy of the secret item and the sweets count follows.
function profToEngine() {
  engine.setProf(PROF.secret, PROF.rot);
}

export function stateWord() {
  const s = NET.status;
  if (s === 'online') return 'online';
  if (s === 'connecting') return 'connecting…';
  if (s === 'offline' || s === 'off') return 'offline';
  if (s === 'noserver') return 'no server set';
  return s;
}

export function netUi() {
  $('acctName').textContent = session.ACCT ? session.ACCT.user : 'GUEST';
  const st = $('acctState');
  st.textContent = stateWord();
  st.classList.toggle('ok', NET.on);
  const url = serverUrl();
  $('lgSrv').textContent = url || 'none set';
  if (!url && MENU.screen === 'login') openAddressRow();
  for (const fn of uiHooks) fn();
}

function openAddressRow() {
  const row = $('lgSrvRow');
  if (!row.hidden) return;
  row.hidden = false;
  $('lgSrvIn').value = SET.server || DEFAULT_SERVER || '';
  $('lgSrvIn').focus();
}

// The device's and the server's copies of the account's profile made one.
export function mergeProfile(server, fresh) {
  const had = stored(profKey()) !== null;
  const local = readProf(profKey());
  const s = cleanProf(server);
  const out = { ach: { ...s.ach }, secret: null, rot: 0 };
  for (const id of ACH_IDS) if (local.ach[id] && !out.ach[id]) out.ach[id] = local.ach[id];
  const from = had ? local : s;
  out.secret = from.secret;
  out.rot = from.rot;
  if (fresh) {
    const guest = readProf(GUEST_KEY);
    for (const id of ACH_IDS) if (guest.ach[id] && !out.ach[id]) out.ach[id] = guest.ach[id];
    if (!out.secret && guest.secret) {
      out.secret = guest.secret;
      guest.secret = null;
      store(GUEST_KEY, JSON.stringify(guest));
    }
  }
  setProf(out);
  saveProf();
  profToEngine();
}

export function logout(quiet) {
  if (!quiet && session.ACCT) netSend({ t: 'logout', token: session.ACCT.token });
  session.ACCT = null;
  storeLogin(null);
  if (NET.party) netSend({ t: 'pleave' });
  NET.party = null;
  loadProf();
  profToEngine();
  netUi();
}

// LOG IN or SIGN UP on the login screen.
export function doAuth(kind) {
  initAudio();
  const user = $('lgUser').value.trim();
  const pass = $('lgPass').value;
  if (!NAME_RULE.test(user)) return setNote('lgMsg', 'Usernames are 3-16 letters, numbers or _.');
  if (pass.length < PASS_MIN) return setNote('lgMsg', 'Passwords need at least 4 characters.');
  if (!NET.on) {
    return setNote('lgMsg', serverUrl()
      ? 'Cannot reach the server right now. You can play offline as a guest.'
      : 'No server set. Use "change" below, or play offline as a guest.');
  }
  setNote('lgMsg', kind === 'signup' ? 'Creating your account…' : 'Logging in…', true);
  authCb = (ok, err) => {
    if (ok) {
      $('lgPass').value = '';
      setGuestOk(false);
      goScreen('title');
      sfx.unlock();
      return;
    }
    setNote('lgMsg', AUTH_ERRORS[err] || `Could not log in (${err}).`);
  };
  netSend({ t: kind, user, pass });
}

function onAuth(m) {
  const cb = authCb;
  authCb = null;
  if (m.ok && typeof m.user === 'string' && typeof m.token === 'string') {
    session.ACCT = { user: m.user, token: m.token };
    storeLogin(session.ACCT);
    mergeProfile(m.data, !!m.fresh);
    cb?.(true);
  } else {
    if (m.resume) {
      logout(true);
      if (MENU.screen !== 'boot') {
        goScreen('login');
        setNote('lgMsg', 'Please log in again.');
      }
    }
    cb?.(false, String(m.err ?? ''));
  }
  netUi();
}

function onProf(m) {
  if (!m.data || typeof m.data !== 'object' || !m.data.ach || typeof m.data.ach !== 'object') return;
  const before = Object.keys(PROF.ach).length;
  for (const id of ACH_IDS) if (m.data.ach[id] && !PROF.ach[id]) PROF.ach[id] = m.data.ach[id];
  saveProf({ local: true });
  if (Object.keys(PROF.ach).length !== before) netUi();
}

function onReplaced() {
  if (engine.netRun()) engine.abortRun('SIGNED IN ON ANOTHER DEVICE');
  logout(true);
  setGuestOk(false);
  if (engine.state() !== 'play') {
    goScreen('login');
    setNote('lgMsg', 'Your account was signed in somewhere else, so you were signed out here.');
  }
}

// The server's account messages, and the log-in screen's own buttons.
export function initAccount() {
  const login = savedLogin();
  if (login) session.ACCT = login;
  loadProf();
  profToEngine();
  $('lgIn').addEventListener('click', () => {
    clickSound();
    doAuth('login');
  });
  $('lgUp').addEventListener('click', () => {
    clickSound();
    doAuth('signup');
  });
  $('lgUser').addEventListener('keydown', (e) => {
    if (e.key === 'Enter') $('lgPass').focus();
  });
  $('lgPass').addEventListener('keydown', (e) => {
    if (e.key === 'Enter') doAuth('login');
  });
  $('lgSrvEdit').addEventListener('click', (e) => {
    e.preventDefault();
    openAddressRow();
  });
  $('lgSrvGo').addEventListener('click', () => {
    SET.server = $('lgSrvIn').value.trim();
    saveSettings();
    netConnect();
    $('lgSrvRow').hidden = true;
    netUi();
  });
  $('lgGuest').addEventListener('click', () => {
    clickSound();
    if (session.ACCT) logout(false);
    setGuestOk(true);
    loadProf();
    profToEngine();
    goScreen('title');
    netUi();
  });
  return {
    opened() {
      if (session.ACCT) netSend({ t: 'resume', user: session.ACCT.user, token: session.ACCT.token });
    },
    auth: onAuth,
    prof: onProf,
    replaced: onReplaced,
  };
}
