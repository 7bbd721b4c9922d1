// The sound engine: the audio graph made on the first gesture, the recordings decoded in the background, the
// ambience, the shared channel, steerable voices, and the claim that only the copy of the game in front sounds.
import { engine, fromBase64, running } from '../platform/engine.js';
import { FLAGS } from '../core/flags.js';
import { SET } from '../core/settings.js';
import { addLog } from '../core/log.js';

// The recordings in the order they are decoded; the ambience, the biggest, last.
const RECORDINGS = ['spotted', 'daze', 'ring', 'behind', 'dontlook', 'death', 'bark', 'horror', 'prank', 'ambience'];
const MASTER_SCALE = 0.85;
const AMB_LEVEL = 0.9, AMB_GLIDE = 0.08;
const STEER_GLIDE = 0.05;
// The chase hum: three detuned oscillators (Hz, wave, level) under a low-pass.
const HUM = [[110, 'sawtooth', 0.5], [116.5, 'sawtooth', 0.45], [233.1, 'square', 0.14]];
const HUM_CUTOFF = 900;
const REVERB_S = 2.6, REVERB_DECAY = 2.6;
const CRUSH_POINTS = 1024, CRUSH_DRIVE = 2.6, CRUSH_STEPS = 5;
// A hushed voice is stopped once its fade has run this many time constants (under 0.3 % left).
const HUSH_SPAN = 6;
const CHANNEL = 'drevmoor', FRONT_KEY = 'drevmoor-front', CLAIM_MS = 2000;

// Decoded recordings by name.
export const SND = {};
// This copy's identity among the open copies of the game.
export const TAB_ID = Date.now().toString(36) + Math.random().toString(36).slice(2);
// What other parts of the page tell the sound engine: a recording's length as the game times it, and whether the
// Farlands are on.
export const audioHooks = { dur: () => undefined, farlands: () => false };

export let ctx = null;
export let master = null, noiseBuf = null, chaseGain = null, reverb = null, crushCurve = null;
export let ambGain = null, ambSrc = null, ambEl = null;
export let lastVoice = null;
export let audioStarted = false, inFront = true;
// The ambience's last switch by syncAudio, for the summary.
let ambOn = false;
let chan = null;
// The ambience's MP3 bytes: taken out of the document when first needed, so its big payload goes at once, and let
// go once the ambience plays either way. Undefined while still in the document.
let ambBytes;

export const masterLevel = () => (FLAGS.muted ? 0 : MASTER_SCALE * SET.vol);
const clamp = (v, a, b) => Math.min(b, Math.max(a, v));
const payload = (name) => document.getElementById('asset-' + name);

// Stopping a source that has already ended, or never started, is no fault.
export function stopSource(src, at) {
  try {
    if (at === undefined) src.stop();
    else src.stop(at);
  } catch {
    // already stopped
  }
}

// Glides a parameter to a value with a time constant; 0 sets it at once.
export function glide(param, value, tc) {
  const now = ctx.currentTime;
  param.cancelScheduledValues(now);
  if (tc > 0) param.setTargetAtTime(value, now, tc);
  else param.setValueAtTime(value, now);
}

function buildGraph() {
  const AC = globalThis.AudioContext || globalThis.webkitAudioContext;
  if (!AC) return;
  try {
    const c = new AC();
    const sr = c.sampleRate;
    const m = c.createGain();
    m.gain.value = masterLevel();
    m.connect(c.destination);

    const noise = c.createBuffer(1, sr, sr);
    const nd = noise.getChannelData(0);
    for (let i = 0; i < nd.length; i++) nd[i] = Math.random() * 2 - 1;

    const hum = c.createGain();
    hum.gain.value = 0;
    const lp = c.createBiquadFilter();
    lp.type = 'lowpass';
    lp.frequency.value = HUM_CUTOFF;
    hum.connect(lp).connect(m);
    for (const [f, type, level] of HUM) {
      const o = c.createOscillator();
      o.type = type;
      o.frequency.value = f;
      const g = c.createGain();
      g.gain.value = level;
      o.connect(g).connect(hum);
      o.start();
    }

    const rev = c.createConvolver();
    const len = Math.round(REVERB_S * sr);
    const ir = c.createBuffer(2, len, sr);
    for (let ch = 0; ch < 2; ch++) {
      const d = ir.getChannelData(ch);
      for (let i = 0; i < len; i++) d[i] = (Math.random() * 2 - 1) * Math.pow(1 - i / len, REVERB_DECAY);
    }
    rev.buffer = ir;
    rev.connect(m);

    const curve = new Float32Array(CRUSH_POINTS);
    for (let i = 0; i < CRUSH_POINTS; i++) {
      const x = i / ((CRUSH_POINTS - 1) / 2) - 1;
      curve[i] = Math.round(clamp(CRUSH_DRIVE * x, -1, 1) * CRUSH_STEPS) / CRUSH_STEPS;
    }

    ctx = c;
    master = m;
    noiseBuf = noise;
    chaseGain = hum;
    reverb = rev;
    crushCurve = curve;
  } catch {
    ctx = null;
  }
}

// A payload's bytes; null when it is missing or unreadable.
function bytesOf(el) {
  try {
    return el ? fromBase64(el.textContent) : null;
  } catch {
    return null;
  }
}

function takeAmbience() {
  if (ambBytes === undefined) {
    const el = payload('ambience');
    ambBytes = bytesOf(el);
    el?.remove();
  }
  return ambBytes;
}

// One recording's bytes are read and handed to the decoder per task, so no frame waits on all ten. The decoder
// takes its bytes away, so the ambience's own copy stays for the fallback.
function decodeAll() {
  const c = ctx;
  let k = 0;
  const next = () => {
    if (k >= RECORDINGS.length) return;
    const name = RECORDINGS[k++];
    const amb = name === 'ambience';
    const bytes = amb ? takeAmbience()?.slice() : bytesOf(payload(name));
    const job = bytes ? c.decodeAudioData(bytes.buffer) : Promise.reject(new Error('no recording'));
    job.then((buf) => decoded(name, buf), () => {
      if (amb) ambienceFallback();
    });
    setTimeout(next, 0);
  };
  setTimeout(next, 0);
}

function decoded(name, buf) {
  SND[name] = buf;
  if (name === 'ambience') {
    ambBytes = null;
    startAmbience();
  } else if (running()) {
    engine.setDur(name, buf.duration);
  }
}

function startAmbience() {
  if (ambSrc || !ctx || !SND.ambience) return;
  ambGain = ctx.createGain();
  ambGain.gain.value = 0;
  ambGain.connect(master);
  ambSrc = ctx.createBufferSource();
  ambSrc.buffer = SND.ambience;
  ambSrc.loop = true;
  ambSrc.connect(ambGain);
  ambSrc.start();
  addLog('ambience-webaudio');
  syncAudio();
}

// The ambience through a plain looping element, when there is no graph or its recording would not decode.
function ambienceFallback() {
  if (ambEl || ambSrc) return;
  const bytes = takeAmbience();
  if (!bytes) return;
  ambBytes = null;
  try {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'audio/mpeg' }));
    const a = new Audio(url);
    a.loop = true;
    a.volume = AMB_LEVEL * SET.vol;
    a.muted = FLAGS.muted;
    ambEl = a;
  } catch {
    return;
  }
  syncAudio();
}

// Called from every gesture that may start sound: builds the graph the first time, wakes it, and claims the sound.
export function initAudio() {
  if (ctx) {
    if (ctx.state === 'suspended') ctx.resume().catch(() => {});
  } else {
    buildGraph();
    if (ctx) decodeAll();
    else ambienceFallback();
  }
  audioStarted = true;
  inFront = true;
  claimSound();
  syncAudio();
}

// A key press or click: the first one starts the sound, one in the back brings this copy to the front, and one
// after a gesture the platform did not count wakes the graph.
export function gesture() {
  if (!audioStarted || !inFront || (ctx && ctx.state === 'suspended')) initAudio();
}

// The master volume and the fallback ambience follow the volume setting and the mute flag.
export function applyVolume() {
  if (master) glide(master.gain, masterLevel(), 0);
  if (ambEl) {
    ambEl.volume = AMB_LEVEL * SET.vol;
    ambEl.muted = FLAGS.muted;
  }
}

// A recording once into the master; exclusive puts it on the shared channel, cutting off what plays there.
// Returns the recording's length as the game times it, played or not.
export function playSnd(name, vol, exclusive) {
  addLog(name + '@' + vol);
  const buf = SND[name];
  if (ctx && buf) {
    const src = ctx.createBufferSource();
    src.buffer = buf;
    const g = ctx.createGain();
    g.gain.value = vol;
    src.connect(g).connect(master);
    if (exclusive) {
      if (lastVoice) stopSource(lastVoice);
      lastVoice = src;
      src.onended = () => {
        if (lastVoice === src) lastVoice = null;
      };
    }
    src.start();
  }
  return audioHooks.dur(name);
}

// A steerable voice: source → gain → stereo panner → master, with a reverb send when opt.wet. None without a graph
// or before the recording has decoded.
export function voice(name, vol, opt = {}) {
  addLog(name + '@' + vol);
  const buf = SND[name];
  if (!ctx || !buf) return null;
  const source = ctx.createBufferSource();
  source.buffer = buf;
  source.loop = !!opt.loop;
  const gain = ctx.createGain();
  gain.gain.value = vol;
  source.connect(gain);
  const panner = ctx.createStereoPanner ? ctx.createStereoPanner() : null;
  if (panner) gain.connect(panner).connect(master);
  else gain.connect(master);
  if (opt.wet) {
    const send = ctx.createGain();
    send.gain.value = opt.wet;
    source.connect(send).connect(reverb);
  }
  source.start();
  return { source, gain, panner, stop: () => stopSource(source) };
}

// Glides a voice to the loudness and stereo position the game worked out from where its source is heard.
export function steer(handle, gain, pan) {
  if (!handle) return;
  glide(handle.gain.gain, gain, STEER_GLIDE);
  if (handle.panner) glide(handle.panner.pan, clamp(pan, -1, 1), STEER_GLIDE);
}

// Fades a voice out with a time constant and stops it once silent; 0 stops it at once.
export function hush(handle, tc) {
  if (!handle) return;
  if (tc > 0) {
    glide(handle.gain.gain, 0, tc);
    stopSource(handle.source, ctx.currentTime + HUSH_SPAN * tc);
  } else {
    handle.stop();
  }
}

// The one place that switches the ambience and suspends or wakes the graph.
export function syncAudio() {
  const st = running() ? engine.state() : 'boot';
  const on = audioStarted && inFront && document.visibilityState === 'visible' && st !== 'pause' && st !== 'crash' &&
    !audioHooks.farlands();
  ambOn = on;
  if (ambGain) {
    if (on) glide(ambGain.gain, AMB_LEVEL, AMB_GLIDE);
    else glide(ambGain.gain, 0, 0);
  }
  if (ambEl) {
    if (!on) ambEl.pause();
    else if (ambEl.paused) {
      try {
        const p = ambEl.play();
        if (p && p.catch) p.catch(() => {});
      } catch {
        // a refused start leaves the ambience silent
      }
    }
  }
  if (ctx) {
    if (inFront && ctx.state === 'suspended') ctx.resume().catch(() => {});
    else if (!inFront && ctx.state === 'running') ctx.suspend().catch(() => {});
  }
}

// Tells the other open copies that this one holds the sound: on the channel and through storage.
export function claimSound() {
  if (!audioStarted) return;
  try {
    if (chan) chan.postMessage(TAB_ID);
  } catch {
    // no channel: storage still tells
  }
  try {
    localStorage.setItem(FRONT_KEY, TAB_ID + ':' + Date.now());
  } catch {
    // no storage: the channel still tells
  }
}

// This copy falls silent; a run in play pauses, or in a party opens its run menu over the running game.
export function toBack() {
  if (!inFront) return;
  inFront = false;
  if (running()) {
    engine.releaseKeys();
    if (engine.state() === 'play') {
      if (document.pointerLockElement) document.exitPointerLock();
      if (engine.netRun()) engine.openRunMenu('');
      else engine.pause();
    }
  }
  syncAudio();
}

export function toFront() {
  inFront = true;
  claimSound();
  syncAudio();
}

const visible = () => document.visibilityState === 'visible';

// The front-tab claim: the other copies' messages, the window's focus and the page's visibility, and the claim
// repeated for a copy that missed it or opened later.
export function initSound() {
  try {
    chan = new BroadcastChannel(CHANNEL);
    chan.onmessage = (e) => {
      if (e.data !== TAB_ID) toBack();
    };
  } catch {
    chan = null;
  }
  window.addEventListener('storage', (e) => {
    if (e.key === FRONT_KEY && typeof e.newValue === 'string' && e.newValue.split(':')[0] !== TAB_ID) toBack();
  });
  window.addEventListener('blur', toBack);
  window.addEventListener('focus', toFront);
  document.addEventListener('visibilitychange', () => {
    if (!visible()) toBack();
    else if (document.hasFocus()) toFront();
  });
  window.addEventListener('pagehide', () => {
    if (ambEl) ambEl.pause();
  });
  window.addEventListener('pageshow', () => {
    if (document.hasFocus() && visible()) toFront();
    else toBack();
  });
  setInterval(() => {
    if (inFront && audioStarted && visible() && !(running() && engine.state() === 'pause')) claimSound();
  }, CLAIM_MS);
}

// The ambience in the words of the debug handle.
function ambienceState() {
  if (ambSrc) return ambOn ? 'playing' : 'silent';
  if (ambEl) return ambEl.paused ? 'paused' : 'playing (fallback)';
  return 'none';
}

// The sound engine's part of the debug handle, read live.
export const audioHandle = {
  get audio() {
    return { context: ctx !== null, decoded: Object.keys(SND), ambience: ambienceState() };
  },
  get audioCtx() { return ctx; },
  get master() { return master; },
  get noiseBuf() { return noiseBuf; },
  get chaseGain() { return chaseGain; },
  get reverb() { return reverb; },
  get crushCurve() { return crushCurve; },
  get ambGain() { return ambGain; },
  get ambSrc() { return ambSrc; },
  get ambEl() { return ambEl; },
  get lastVoice() { return lastVoice; },
  get audioStarted() { return audioStarted; },
  get inFront() { return inFront; },
  SND, TAB_ID, initAudio, playSnd, voice, steer, hush, syncAudio, claimSound, toFront, toBack, masterLevel, applyVolume,
};
