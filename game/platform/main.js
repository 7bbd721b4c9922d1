// The browser entry: boot, the display's frame loop, and the debug handle.
import { E, fromBase64, shell, startEngine } from './engine.js';
import { SCARES, assetURL, loadPictures } from './assets.js';
import { makeHandle } from './handle.js';
import { LOG, addLog } from '../core/log.js';
import { $, esc, clamp } from '../core/text.js';
import { needLogin, setGuestOk } from '../core/guest.js';
import { drawTags, initView } from '../render/view.js';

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

const G = makeHandle({
  ready: false, LOG, HOLD, VERSION, APP, SCARES, esc, clamp, needLogin, setGuestOk, drawTags, assetURL, frameWork,
  present: () => shell.present(), bootMs: null,
});
globalThis.__G = G;

function showPerf() {
  const fps = E.dm_last_fps(), ms = E.dm_last_ms();
  $('perf').innerHTML = `<b>${Math.round(fps)} FPS</b><br>${ms.toFixed(1)} ms · ${E.dm_rw()}×${E.dm_rh()}`;
}

function frame(now) {
  requestAnimationFrame(frame);
  const dt = E.dm_frame_begin(now, HOLD.on ? 1 : 0);
  if (!(dt > 0)) return;
  const t0 = performance.now();
  E.dm_step(dt);
  const ms = performance.now() - t0;
  frameWork[workAt++ % WORK_RING] = ms;
  if (G.bootMs === null) G.bootMs = performance.now() - T0;
  const closed = E.dm_frame_end(ms, document.visibilityState === 'visible' ? 1 : 0);
  if (closed && E.dm_perf_on()) showPerf();
}

// The first display frame only records its time, so the first step is a true frame interval.
function startLoop() {
  if (looping) return;
  looping = true;
  requestAnimationFrame((now) => {
    E.dm_frame_begin(now, 1);
    requestAnimationFrame(frame);
  });
}

async function boot() {
  $('ver').textContent = VERSION;
  await startEngine(fromBase64($('engine-wasm').textContent));
  initView();
  E.dm_boot(window.innerWidth, window.innerHeight);
  await loadPictures();
  E.dm_show_menu();
  G.ready = true;
  startLoop();
}

boot().catch((err) => {
  G.bootError = String((err && err.stack) || err);
  addLog('boot:' + String((err && err.message) || err));
});
