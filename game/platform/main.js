// The browser entry: the download gate, boot, the display's frame loop, and the debug handle.
import { engine, fromBase64, running, startEngine } from './engine.js';
import { SCARES, assetURL, loadPictures } from './assets.js';
import { makeHandle } from './handle.js';
import { FLAGS } from '../core/flags.js';
import {
  LOCK, SCHEME, TI, applyLayout, buzz, goFullscreen, initInput, portrait, releaseTouch, setRun, setTouchMode, toggleMute,
  wantLock,
} from '../core/input.js';
import { LOG, addLog, logPort } from '../core/log.js';
import { SET, keyName, saveSettings } from '../core/settings.js';
import { $, esc, clamp } from '../core/text.js';
import { needLogin, setGuestOk } from '../core/guest.js';
import { initView, present } from '../render/view.js';
import { sfxPort, soundHandle } from '../audio/sfx.js';
import { audioHooks, initSound, syncAudio } from '../audio/audio.js';
import { ACH_IDS, PROF, hasAch, onSave, profPort } from '../online/profile.js';
import { NET, netConnect, netPort, netSend, normServer, onMessages, serverUrl } from '../online/net.js';
import { doAuth, initAccount, logout, mergeProfile, netUi } from '../online/account.js';
import { achSvg, drawAch, initAch } from '../online/achievements.js';
import { backToParty, drawLobby, initLobby, partyLost } from '../online/lobby.js';
import { hudPort, initHud } from '../ui/hud.js';
import { MENU, SPSET, drawRun, goScreen, initScreens, menuPort, msgScreen, quitGame, setNote } from '../ui/screens.js';
import { gatePasses, refreshInstall, showGate, wireInstall } from '../ui/gate.js';
import { buildSky, farlandsPort, initFarlands, moonSprite } from '../farlands/farlands.js';
import {
  applyGfx, closeLayout, closeSettings, drawControls, initSettings, laySel, layWork, openLayout, openSettings, remapAction,
  remapAt, remapTo, setAppFull, setFps, setOpen,
} from '../ui/settings.js';

/* global VERSION -- declared by the document's first script, where the launcher reads it */

// Boot is timed from the script's start to the first drawn frame.
const T0 = performance.now();
// The work of the last frames in milliseconds, a ring read by the page benchmark through the handle.
const WORK_RING = 600;
const frameWork = new Float32Array(WORK_RING);
let workAt = 0;
// The launcher's app object, when the game runs inside it.
const APP = globalThis.DM_APP || null;

const HOLD = { on: false };
let looping = false;

const own = {
  ready: false, bootError: undefined, LOG, HOLD, VERSION, APP, SCARES, SET, SPSET, MENU, TI, LOCK, SCHEME, esc, clamp,
  needLogin, setGuestOk, assetURL, frameWork, bootMs: null, keyName, saveSettings, goScreen, msgScreen, setNote,
  quitGame, drawRun, wantLock, toggleMute, setTouchMode, setRun, releaseTouch, buzz, goFullscreen, portrait,
  applyLayout, hudOn: hudPort.hudOn, hasAch, ach: profPort.ach, ACH: ACH_IDS, NET, netConnect, netSend, normServer,
  serverUrl, logout, doAuth, netUi, backToParty, drawLobby, mergeProfile, drawAch, achSvg, buildSky, moonSprite,
  openSettings, closeSettings, setFps, applyGfx, setAppFull, remapTo, drawControls, openLayout, closeLayout,
  runMenu: (title, sub) => menuPort.menu('run', title, sub),
  // The pointer's mode: locked to the view, the fallback without a lock, or neither yet.
  get lockMode() {
    return document.pointerLockElement ? 'locked' : FLAGS.noLock ? 'fallback' : 'none';
  },
};
// The sound's records and operations, live.
Object.defineProperties(own, Object.getOwnPropertyDescriptors(soundHandle));
// Module variables that are replaced rather than changed, read live: the profile, and the settings panel's state
// (open, the action waiting for a new code and since when, the layout editor's working layout and selected control).
const LIVE = { PROF: () => PROF, setOpen: () => setOpen, remapAction: () => remapAction, remapAt: () => remapAt,
  layWork: () => layWork, laySel: () => laySel };
for (const [key, get] of Object.entries(LIVE)) Object.defineProperty(own, key, { enumerable: true, get });
// The page's own switches, live under their names.
for (const key of Object.keys(FLAGS))
  Object.defineProperty(own, key, {
    enumerable: true,
    get: () => FLAGS[key],
    set: (v) => {
      if (key === 'perfOn') setFps(v);
      else FLAGS[key] = !!v;
    },
  });
const G = makeHandle(own);
globalThis.__G = G;
audioHooks.dur = (name) => (running() ? G.DUR[name] : undefined);
audioHooks.farlands = () => running() && engine.inFarlands();

function showPerf(f) {
  $('perf').innerHTML = `<b>${Math.round(f.fps)} FPS</b><br>${f.ms.toFixed(1)} ms · ${f.rw}×${f.rh}`;
}

// One display frame: the step and the drawing of its frame are the work the loop measures.
function frame(now) {
  requestAnimationFrame(frame);
  const dt = engine.frameBegin(now, HOLD.on);
  if (!(dt > 0)) return;
  const t0 = performance.now();
  const f = engine.step(dt);
  if (f.drawn) present(f);
  const ms = performance.now() - t0;
  frameWork[workAt++ % WORK_RING] = ms;
  const closed = engine.frameEnd(ms, document.visibilityState === 'visible');
  if (closed && FLAGS.perfOn) showPerf(closed);
}

// A party run goes on in a hidden page: a small timer steps it about 20 times a second while frames do not come.
const TICK_MS = 50;
function startTicker() {
  setInterval(() => {
    if (document.hidden && engine.netRun()) engine.ticker(performance.now());
  }, TICK_MS);
}

// The first display frame only records its time, so the first step is a true frame interval.
function startLoop() {
  if (looping) return;
  looping = true;
  requestAnimationFrame((now) => {
    engine.frameBegin(now, true);
    requestAnimationFrame(frame);
  });
}

async function boot() {
  $('ver').textContent = VERSION;
  initSound();
  $('acctPic').src = assetURL('avatar');
  initHud(assetURL);
  await startEngine(fromBase64($('engine-wasm').textContent), { ...logPort, ...hudPort, ...menuPort, ...sfxPort, ...profPort, ...netPort, ...farlandsPort, wantLock, buzz, syncAudio });
  // The pictures decode off the main thread while the textures are painted below; they are baked after.
  const pictures = loadPictures();
  initView();
  for (const [action, code] of Object.entries(SET.binds)) engine.setBind(action, code);
  FLAGS.perfOn = SET.fps;
  initInput();
  initScreens();
  initSettings();
  onSave((prof) => netSend({ t: 'save', data: prof }));
  onMessages({ ...initAccount(), ...initLobby() }, netUi, partyLost);
  initAch();
  initFarlands();
  netConnect();
  startTicker();
  refreshInstall();
  engine.boot(window.innerWidth, window.innerHeight);
  applyGfx();
  await pictures;
  engine.showMenu();
  G.ready = true;
  // The title's first frame at once; the loop takes over from the next display frame.
  present(engine.render());
  G.bootMs = performance.now() - T0;
  startLoop();
}

wireInstall();
if (gatePasses()) {
  boot().catch((err) => {
    G.bootError = String((err && err.stack) || err);
    addLog('boot:' + String((err && err.message) || err));
  });
} else {
  showGate();
}
