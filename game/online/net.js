// The connection to the online server: where it is, connecting and reconnecting with a back-off, and the messages
// both ways. The game messages of a party run pass through as text; the engine reads and checks them itself.
import { engine, running } from '../platform/engine.js';
import { SET } from '../core/settings.js';
import { addLog } from '../core/log.js';

// The built-in server address, as a user would type it; a build may set one.
export const DEFAULT_SERVER = '';
// Milliseconds before the next attempt, by the number of attempts that failed in a row.
const BACKOFF = [0, 2000, 3000, 5000, 8000, 12000, 15000];
const APP = globalThis.DM_APP || null;

export const NET = {
  ws: null, on: false, status: 'off', cid: null, party: null, retry: 0, lastErr: '',
  // The party run's part lives in the engine.
  get run() { return running() && engine.netRun(); },
  get host() { return running() && engine.netHost(); },
  get sendT() { return running() ? engine.field('NET.sendT') : 0; },
  get snapT() { return running() ? engine.field('NET.snapT') : 0; },
};

let netWant = false;
let netTimer = null;
// What the other online modules do with the server's messages, by type, and on a change of the connection.
const handlers = {};
let onChange = () => {};
let onLost = () => {};

export function onMessages(table, changed, lost) {
  Object.assign(handlers, table);
  onChange = changed;
  onLost = lost;
}

// What a user typed, as a WebSocket address.
export function normServer(input) {
  let s = String(input ?? '').trim();
  if (!s) return '';
  if (/^https?:\/\//i.test(s)) s = 'ws' + s.slice(4);
  if (!/^wss?:\/\//i.test(s)) s = 'ws://' + s;
  const rest = s.slice(s.indexOf('//') + 2);
  const slash = rest.indexOf('/');
  if (slash < 0 || slash === rest.length - 1) s = s.replace(/\/$/, '') + '/ws';
  return s;
}

// The address to use now, or empty: the saved one, the launcher's, the build's, then the page's own server.
export function serverUrl() {
  if (SET.server) return normServer(SET.server);
  if (APP) return normServer(APP.server || '');
  if (DEFAULT_SERVER) return normServer(DEFAULT_SERVER);
  const loc = globalThis.location;
  if (loc && (loc.protocol === 'http:' || loc.protocol === 'https:'))
    return (loc.protocol === 'https:' ? 'wss://' : 'ws://') + loc.host + '/ws';
  return '';
}

function retryLater() {
  if (!netWant) return;
  NET.retry = Math.min(NET.retry + 1, BACKOFF.length - 1);
  clearTimeout(netTimer);
  netTimer = setTimeout(netConnect, BACKOFF[NET.retry]);
}

// Drops the current connection without the handling of a loss.
function dropSocket() {
  const ws = NET.ws;
  if (!ws) return;
  ws.onclose = ws.onmessage = ws.onopen = ws.onerror = null;
  try {
    ws.close();
  } catch {
    // already closed
  }
  NET.ws = null;
}

export function netConnect() {
  const url = serverUrl();
  clearTimeout(netTimer);
  netTimer = null;
  dropSocket();
  NET.on = false;
  if (!url) {
    NET.status = 'noserver';
    onChange();
    return;
  }
  netWant = true;
  NET.status = 'connecting';
  onChange();
  let ws;
  try {
    ws = new WebSocket(url);
  } catch {
    NET.status = 'offline';
    NET.lastErr = 'bad address';
    onChange();
    retryLater();
    return;
  }
  NET.ws = ws;
  ws.onopen = () => {
    NET.on = true;
    NET.status = 'online';
    NET.retry = 0;
    netSend({ t: 'hello', v: globalThis.VERSION });
    handlers.opened?.();
    onChange();
  };
  ws.onmessage = (e) => {
    let m;
    try {
      m = JSON.parse(e.data);
    } catch {
      return;
    }
    if (m && typeof m === 'object') onNet(m, e.data);
  };
  ws.onclose = () => {
    const wasOpen = NET.on;
    NET.on = false;
    NET.ws = null;
    NET.status = 'offline';
    NET.cid = null;
    onLost();
    if (wasOpen) addLog('net:closed');
    onChange();
    retryLater();
  };
}

// Sends a message when the connection is open; nothing is kept for later.
export function netSend(msg) {
  return sendText(JSON.stringify(msg));
}

function sendText(text) {
  if (!NET.ws || !NET.on) return false;
  NET.ws.send(text);
  return true;
}

function onNet(m, raw) {
  switch (m.t) {
    case 'welcome':
      if (typeof m.cid === 'string') NET.cid = m.cid;
      onChange();
      return;
    case 'err':
      addLog('server:' + String(m.msg));
      return;
    case 'rel':
      if (typeof m.from === 'string' && m.d && typeof m.d === 'object') engine.relay(m.from, JSON.stringify(m.d));
      return;
    default:
      handlers[m.t]?.(m, raw);
  }
}

// The engine's side of the connection: game messages relayed through the server, and its own few messages.
export const netPort = {
  relay(to, json) {
    sendText(`{"t":"rel","to":${JSON.stringify(to)},"d":${json}}`);
  },
  netSend(json) {
    sendText(json);
    // Leaving the party is final here at once, without waiting for an answer.
    if (JSON.parse(json).t === 'pleave') NET.party = null;
  },
};
