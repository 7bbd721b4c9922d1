// Parties on the player's side: the multiplayer, public-list, join-with-code and lobby screens, the server's party
// messages, and the start and end of a party run as the page shows them.
import { NET, netSend } from './net.js';
import { onUi } from './account.js';
import { session } from '../core/guest.js';
import { esc } from '../core/text.js';
import { engine } from '../platform/engine.js';
import { assetURL } from '../platform/assets.js';
import { MENU, clickSound, drawRun, goScreen, msgScreen, screenHooks, setNote } from '../ui/screens.js';

const CODE_RULE = /^[A-Z0-9]{4,12}$/;
const BAD_CODE = 'Codes are 4-12 letters or numbers.';
const PARTY_ERRORS = {
  full: 'That party is full.',
  code: 'No party with that code.',
  started: 'That party is already playing.',
  login: 'Log in first.',
  taken: 'That code is already used by another party.',
  badcode: BAD_CODE,
  lock: 'Beat Normal first to pick Hard.',
  same: 'That account is already in this party.',
};
const NOTES = ['codeMsg', 'plMsg', 'lbMsg', 'mpMsg'];
const NOTE_OF = { code: 'codeMsg', list: 'plMsg', lobby: 'lbMsg', mp: 'mpMsg' };
const $ = (id) => document.getElementById(id);

const leader = () => !!NET.party && NET.party.host === NET.cid;

function drawMp() {
  const ok = !!session.ACCT && NET.on;
  $('mpCreate').disabled = !ok;
  $('mpJoin').disabled = !ok;
  const hint = $('mpHint');
  if (!session.ACCT) {
    hint.innerHTML = 'Log in to play online. <a href="#" class="amber" id="mpLogin">Log in</a>';
    $('mpLogin').addEventListener('click', (e) => {
      e.preventDefault();
      goScreen('login');
    });
  } else if (!NET.on) {
    hint.textContent = NET.status === 'noserver'
      ? 'No server set: SETTINGS > ONLINE.'
      : `Not connected to the server (${NET.status}). It retries on its own.`;
  } else {
    hint.textContent = 'Up to 4 players. Everyone finds rust for the same total; each player escapes on their own.';
  }
}

function drawList(list) {
  const box = $('plist');
  box.replaceChildren();
  if (!list.length) {
    box.innerHTML = '<div class="row dashed">NO PUBLIC PARTIES RIGHT NOW</div>';
    return;
  }
  for (const p of list) {
    const row = document.createElement('div');
    row.className = 'row';
    row.innerHTML = `<div><b>${esc(p.host)}</b><small>PARTY · ${esc(p.n)} / ${esc(p.limit)} · ` +
      `${esc(String(p.diff).toUpperCase())} · SCHOOL</small></div>`;
    const join = document.createElement('button');
    join.className = 'item small';
    join.textContent = 'JOIN';
    join.disabled = Number(p.n) >= Number(p.limit);
    join.addEventListener('click', () => {
      clickSound();
      netSend({ t: 'pjoinid', id: p.id });
    });
    row.appendChild(join);
    box.appendChild(row);
  }
}

function option(label, on, send) {
  const b = document.createElement('button');
  b.className = 'opt' + (on ? ' sel' : '');
  b.textContent = label;
  b.addEventListener('click', send);
  return b;
}

export function drawLobby() {
  const p = NET.party;
  if (!p || MENU.screen !== 'lobby') return;
  const lead = leader();
  const set = p.set || {};
  $('lbCode').textContent = p.code;
  $('lbCount').textContent = `${p.members.length} / ${set.limit}`;
  // The choice goes to the server; the block is drawn again when the party comes back.
  const choice = { map: 'school', diff: set.diff };
  drawRun('lbRun', choice, lead, () => netSend({ t: 'pset', set: { diff: choice.diff } }));
  const opts = $('lbOpts');
  opts.replaceChildren();
  if (lead) {
    const lab = (t) => Object.assign(document.createElement('div'), { className: 'lab', textContent: t });
    const limits = document.createElement('div');
    limits.className = 'opts';
    for (const n of [2, 3, 4]) limits.appendChild(option(String(n), set.limit === n, () => netSend({ t: 'pset', set: { limit: n } })));
    const who = option(set.priv ? 'CODE ONLY' : 'PUBLIC', !!set.priv, () => netSend({ t: 'pset', set: { priv: !set.priv } }));
    const box = Object.assign(document.createElement('input'), { id: 'lbCodeIn', maxLength: 12, placeholder: 'YOUR CODE', value: p.code });
    box.addEventListener('input', () => { box.value = box.value.toUpperCase(); });
    const setCode = option('SET CODE', false, () => {
      const code = box.value.trim().toUpperCase();
      if (!CODE_RULE.test(code)) return setNote('lbMsg', BAD_CODE);
      netSend({ t: 'pset', set: { code } });
    });
    opts.append(lab('PLAYER LIMIT'), limits, lab('WHO CAN JOIN'), who, box, setCode);
  } else {
    opts.innerHTML = `<p class="hint">${set.priv ? 'Code-only party.' : 'Public party.'} The leader picks the settings.</p>`;
  }
  const list = $('lbMembers');
  list.replaceChildren();
  for (const m of p.members) {
    const row = document.createElement('div');
    row.className = 'row member';
    row.innerHTML = `<img alt="" src="${assetURL('avatar')}"><b>${esc(m.name)}${m.cid === NET.cid ? ' (YOU)' : ''}</b>` +
      (m.cid === p.host ? '<span class="badge amber">LEADER</span>' : '');
    if (lead && m.cid !== NET.cid) {
      const kick = document.createElement('button');
      kick.className = 'item small';
      kick.textContent = 'KICK';
      kick.addEventListener('click', () => netSend({ t: 'pkick', cid: m.cid }));
      row.appendChild(kick);
    }
    list.appendChild(row);
  }
  for (let i = p.members.length; i < (set.limit || 0); i++)
    list.insertAdjacentHTML('beforeend', '<div class="row dashed">EMPTY SLOT</div>');
  $('lbStart').hidden = !lead;
  setNote('lbMsg', lead ? (p.members.length < 2 ? 'Waiting for players (you can also start alone).' : '') :
    'Waiting for the leader to start…');
}

function onParty(m) {
  const before = !!NET.party;
  const p = m.p && typeof m.p === 'object' && Array.isArray(m.p.members) ? m.p : null;
  NET.party = p;
  if (!p) {
    if (engine.netRun()) engine.abortRun(m.why === 'host' ? 'THE HOST LEFT THE PARTY' : 'THE PARTY CLOSED');
    else if (MENU.screen === 'lobby') {
      goScreen('mp');
      setNote('mpMsg', m.why === 'host' ? 'The leader left, so the party closed.' : '');
    }
    return;
  }
  if (engine.netRun()) {
    engine.partyChanged(JSON.stringify(p));
    return;
  }
  const onMenus = !['play', 'pause', 'scare'].includes(engine.state());
  if (!before && onMenus) {
    $('menu').hidden = false;
    goScreen('lobby');
  }
  drawLobby();
}

function onKicked() {
  NET.party = null;
  if (engine.netRun()) engine.abortRun('YOU WERE KICKED');
  else {
    goScreen('mp');
    setNote('mpMsg', 'You were kicked from the party.');
  }
}

function partyError(m) {
  const text = PARTY_ERRORS[m.msg] ?? String(m.msg);
  for (const id of NOTES) if (NOTE_OF[MENU.screen] === id) setNote(id, text);
}

function onStart(m, raw) {
  if (!session.ACCT || !NET.cid) return;
  screenHooks.closeSettings?.();
  engine.runStart(raw, NET.cid, session.ACCT.user);
}

// Back from a run's end: the lobby while in a party, else the main menu.
export function backToParty() {
  $('menu').hidden = false;
  if (NET.party) {
    goScreen('lobby');
    drawLobby();
  } else {
    goScreen('title');
  }
}

function leaveParty() {
  netSend({ t: 'pleave' });
  NET.party = null;
}

// The connection went: the party with it, and a run in progress ends.
export function partyLost() {
  const inLobby = MENU.screen === 'lobby';
  NET.party = null;
  if (engine.netRun()) engine.abortRun('CONNECTION LOST');
  else if (inLobby) {
    goScreen('mp');
    setNote('mpMsg', 'Lost the connection to the server.');
  }
}

export function initLobby() {
  onUi(() => {
    if (MENU.screen === 'mp') drawMp();
  });
  screenHooks.enter.mp = () => {
    setNote('mpMsg', '');
    drawMp();
  };
  screenHooks.enter.list = () => {
    $('plist').innerHTML = '<div class="row dashed">LOOKING…</div>';
    setNote('plMsg', '');
    netSend({ t: 'plist' });
  };
  screenHooks.enter.lobby = drawLobby;
  screenHooks.homeScreen = () => (NET.party ? 'lobby' : 'title');
  screenHooks.menu.abort = (title, sub) => msgScreen(title, sub, [['OK', () => goScreen('title')]]);
  screenHooks.menu.runover = (title, sub) => msgScreen(title, sub.split('\n').map(esc).join('<br>'), [
    ['BACK TO THE PARTY', backToParty],
    ['LEAVE PARTY', () => {
      leaveParty();
      goScreen('title');
    }],
  ], true);
  $('mpCreate').addEventListener('click', () => {
    clickSound();
    netSend({ t: 'pcreate', set: { map: 'school', diff: 'normal', limit: 4, priv: false } });
  });
  $('plRefresh').addEventListener('click', () => {
    clickSound();
    netSend({ t: 'plist' });
  });
  const join = () => {
    const code = $('codeIn').value.trim().toUpperCase();
    if (!CODE_RULE.test(code)) return setNote('codeMsg', BAD_CODE);
    netSend({ t: 'pjoin', code });
  };
  $('codeGo').addEventListener('click', () => {
    clickSound();
    join();
  });
  $('codeIn').addEventListener('keydown', (e) => {
    if (e.key === 'Enter') join();
  });
  $('lbStart').addEventListener('click', () => {
    clickSound();
    netSend({ t: 'pstart' });
  });
  $('lbLeave').addEventListener('click', () => {
    leaveParty();
    goScreen('mp');
  });
  $('spStart').addEventListener('click', () => {
    if (NET.party) leaveParty();
  }, { capture: true });
  return {
    party: onParty,
    plist: (m) => {
      if (Array.isArray(m.list)) drawList(m.list.filter((p) => p && typeof p === 'object'));
    },
    perr: partyError,
    kicked: onKicked,
    start: onStart,
  };
}
