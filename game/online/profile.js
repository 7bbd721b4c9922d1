// The player's profile on this device: the achievements with their times, the secret item carried between games,
// and the spoiled sweets in a row. Every storage access may fail; the game then goes on with what it holds.
import { addLog } from '../core/log.js';
import { session } from '../core/guest.js';
import { esc } from '../core/text.js';
import { sfx } from '../audio/sfx.js';
import { achSvg } from './achievements.js';

// The achievements, in the order of their screen and of the profile's keys.
export const ACH = [
  { id: 'dismissed', name: 'Class Dismissed', verse: "I'm not going back...", desc: 'Escape the school on normal', diff: 'Normal' },
  { id: 'final', name: 'Final Exam', verse: "What the dog doin'???", desc: 'Escape the school on hard', diff: 'Hard' },
  { id: 'wing', name: 'Second Wing', verse: "It can't be that good?", desc: 'Use the drink and get revived', diff: 'Easy' },
  { id: 'farlands', name: 'Farlands', verse: 'Woah slow down...', desc: 'Get into the Farlands', diff: 'Hard' },
  { id: 'harmless', name: 'Harmless Prank', verse: 'First time pranking.', desc: 'Lure the entities using the phone', diff: 'Easy' },
  { id: 'hilarious', name: 'Hilarious Prank', verse: 'This is going viral trust.', desc: 'Lure the entities with the secret phone', diff: 'Extreme' },
  { id: 'rotten', name: 'Rotten', verse: 'Worst candy ever...', desc: 'Get poisoned by the candy 3 times in a row', diff: 'Hard' },
  { id: 'eco', name: 'Eco-Friendly', verse: "I'm just helping nature!", desc: 'Beat any mode with the flashlight off', diff: 'Hard' },
];
export const ACH_IDS = ACH.map((a) => a.id);
const TOAST_MS = 6200;
export const GUEST_KEY = 'drevmoor-guest';
const ACCT_KEY = 'drevmoor-acct:';
const STARS_KEY = 'drevmoor-stars';
const ROT_MAX = 99;

const blankProf = () => ({ ach: {}, secret: null, rot: 0 });

export let PROF = blankProf();

// Any stored or received value made a valid profile.
export function cleanProf(value) {
  const p = blankProf();
  if (!value || typeof value !== 'object' || Array.isArray(value)) return p;
  if (value.ach && typeof value.ach === 'object')
    for (const id of ACH_IDS)
      if (value.ach[id]) {
        const t = Number(value.ach[id]);
        p.ach[id] = Number.isFinite(t) && t !== 0 ? t : 1;
      }
  if (value.secret === 'dog' || value.secret === 'samsung') p.secret = value.secret;
  const rot = Number(value.rot);
  p.rot = Number.isFinite(rot) ? Math.min(ROT_MAX, Math.max(0, Math.trunc(rot))) : 0;
  return p;
}

export function profKey() {
  return session.ACCT ? ACCT_KEY + session.ACCT.user.toLowerCase() : GUEST_KEY;
}

// The profile is replaced as a whole (a merge with the account's).
export function setProf(p) {
  PROF = p;
}

// Where a saved profile goes on to the server while logged in; the connection sets it.
const send = { save: () => false };
export const onSave = (fn) => { send.save = fn; };

// The device's storage, where every access may fail: a failed read is nothing, a failed write is dropped and the
// game goes on with what it holds in memory. null as the text removes the key.
export function stored(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function store(key, text) {
  try {
    if (text === null) localStorage.removeItem(key);
    else localStorage.setItem(key, text);
  } catch {
    // private browsing or storage switched off
  }
}

export function readProf(key) {
  const text = stored(key);
  if (text === null) return blankProf();
  try {
    return cleanProf(JSON.parse(text));
  } catch {
    return blankProf();
  }
}

// The profile of this device's guest, with the stars older versions kept for beating Normal and Hard.
export function loadProf() {
  PROF = readProf(profKey());
  if (session.ACCT) return PROF;
  const stars = Math.min(2, Math.max(0, parseInt(stored(STARS_KEY) ?? '', 10) || 0));
  if (stars >= 1 && !PROF.ach.dismissed) PROF.ach.dismissed = 1;
  if (stars >= 2 && !PROF.ach.final) PROF.ach.final = 1;
  if (stars) saveProfLocal();
  return PROF;
}

export function saveProfLocal() {
  store(profKey(), JSON.stringify(PROF));
}

// Writes the profile on this device and, while logged in, sends it to the account; `local` only writes it.
export function saveProf({ local = false } = {}) {
  saveProfLocal();
  if (!local && session.ACCT) send.save(PROF);
}

export function hasAch(id) {
  return !!PROF.ach[id];
}

// Unlocks an achievement; true when it was new.
export function ach(id) {
  if (!ACH_IDS.includes(id) || PROF.ach[id]) return false;
  PROF.ach[id] = Date.now();
  saveProf();
  showToast(id);
  sfx.achieve();
  addLog('ach:' + id);
  return true;
}

// The pop-up of a new achievement, at the top right for a few seconds.
export function showToast(id) {
  const a = ACH.find((x) => x.id === id);
  const box = document.getElementById('toasts');
  if (!a || !box) return;
  const card = document.createElement('div');
  card.className = 'toast';
  card.dataset.ach = id;
  card.innerHTML = `<div class="toastPic">${achSvg(id)}</div><div><small>ACHIEVEMENT UNLOCKED</small><b>${esc(a.name)}</b>` +
    `<i>${esc(a.verse)}</i><span>${esc(a.desc)}</span></div>`;
  box.appendChild(card);
  setTimeout(() => card.remove(), TOAST_MS);
}

// The engine's side of the profile: the secret item and the sweets counter it keeps up to date.
export const profPort = {
  ach,
  saveProf(secret, rot) {
    PROF.secret = secret === 'dog' || secret === 'samsung' ? secret : null;
    PROF.rot = rot;
    saveProf();
  },
};
