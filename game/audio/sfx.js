// The synthesized effects: gliding tones, noise bursts and bells, the catalogue the game plays by name, the
// Farlands' broken sounds, and the engine's sound port. Every effect builds short-lived nodes on the shared graph and
// passes silently while there is no graph.
import {
  SND, audioHandle, chaseGain, crushCurve, ctx, glide, hush, master, noiseBuf, playSnd, reverb, steer, stopSource,
  voice,
} from './audio.js';
import { addLog } from '../core/log.js';

const SILENT = 0.0008;        // the level a tone or hiss starts from and fades to; exponential glides cannot reach 0
const MIN_HZ = 20;
const TAIL = 0.02;            // a note's source outlives its fade by this much
const NOISE_OFFSET = 0.8;
const FLAT_END = 0.05;
const BELL_FLOOR = 0.0001, BELL_RISE = 0.012, BELL_TAIL = 0.05, BELL_SEND = 0.18;
// A bell's partials: frequency multiple, level, length in seconds.
const PARTIALS = [[1, 1, 1.6], [2.01, 0.42, 1.1], [3.02, 0.22, 0.7], [4.17, 0.12, 0.45]];
const STATIC_VOL = 0.85, STATIC_FADE = 0.08;
// The recordings a glitch may break into pieces, and the speeds it plays them at.
const GLITCH_FROM = ['spotted', 'ring', 'bark', 'behind', 'dontlook', 'death', 'daze', 'horror', 'prank'];
const GLITCH_RATES = [0.25, 0.4, 0.6, 1.6, 2.2, 3.1];
const CHIRPS = 6, CHIRP_S = 0.045, CHIRP_LEN = 0.28;
const BUZZ_S = 0.075, BUZZ_VOL = 0.32, BUZZ_MS = 1700;

const r = () => Math.random();
const clamp = (v, a, b) => Math.min(b, Math.max(a, v));
const pick = (list) => list[Math.floor(r() * list.length)];

// One oscillator note gliding exponentially from f0 to f1 (never under 20 Hz) with an instant attack and a fade to
// silence; at delays the start, pan places it left (-1) to right (1). Returns the note's gain node.
export function tone(f0, f1, dur, type, vol, pan = 0, at = 0) {
  if (!ctx) return null;
  const now = ctx.currentTime, t = now + at;
  const o = ctx.createOscillator();
  o.type = type;
  o.frequency.setValueAtTime(f0, t);
  o.frequency.exponentialRampToValueAtTime(Math.max(MIN_HZ, f1), t + dur);
  const g = ctx.createGain();
  g.gain.setValueAtTime(SILENT, now);
  g.gain.setValueAtTime(vol, t);
  g.gain.exponentialRampToValueAtTime(SILENT, t + dur);
  o.connect(g);
  if (pan && ctx.createStereoPanner) {
    const p = ctx.createStereoPanner();
    p.pan.value = clamp(pan, -1, 1);
    g.connect(p).connect(master);
  } else {
    g.connect(master);
  }
  o.start(t);
  o.stop(t + dur + TAIL);
  return g;
}

// One burst of the shared noise through a filter; flat holds the level until just before the end.
export function hiss(dur, vol, freq, type = 'lowpass', flat = false) {
  if (!ctx) return;
  const t = ctx.currentTime;
  const src = ctx.createBufferSource();
  src.buffer = noiseBuf;
  src.loop = true;
  const f = ctx.createBiquadFilter();
  f.type = type;
  f.frequency.value = freq;
  const g = ctx.createGain();
  g.gain.setValueAtTime(vol, t);
  if (flat) g.gain.setValueAtTime(vol, t + dur - FLAT_END);
  g.gain.exponentialRampToValueAtTime(SILENT, t + dur);
  src.connect(f).connect(g).connect(master);
  src.start(t, r() * NOISE_OFFSET);
  src.stop(t + dur + TAIL);
}

// A bell struck at now + at: four sine partials, each with a little of the big room's reverb.
export function bell(f, at, vol) {
  if (!ctx) return;
  const t = ctx.currentTime + at;
  for (const [mul, level, len] of PARTIALS) {
    const o = ctx.createOscillator();
    o.type = 'sine';
    o.frequency.value = f * mul;
    const g = ctx.createGain();
    g.gain.setValueAtTime(BELL_FLOOR, t);
    g.gain.exponentialRampToValueAtTime(vol * level, t + BELL_RISE);
    g.gain.exponentialRampToValueAtTime(BELL_FLOOR, t + len);
    const send = ctx.createGain();
    send.gain.value = BELL_SEND;
    o.connect(g).connect(master);
    g.connect(send).connect(reverb);
    o.start(t);
    o.stop(t + len + BELL_TAIL);
  }
}

// Notes of one length, wave and volume, struck a fixed time apart; each glides up by the factor rise.
function run(freqs, apart, dur, type, vol, rise = 1, pans = null) {
  freqs.forEach((f, i) => tone(f, f * rise, dur, type, vol, pans ? pans[i] : 0, i * apart));
}

// Noise bursts fired by timers, which go off even if the game has paused in between.
function later(ms, fn) {
  setTimeout(fn, ms);
}

// The catalogue: every effect the game plays, by name.
export const sfx = {
  step(running) {
    hiss(0.07, running ? 0.2 : 0.12, 420 + 160 * r());
  },
  door(vol = 1) {
    hiss(0.16, 0.16 * vol, 700);
    tone(140, 70, 0.12, 'square', 0.05 * vol);
  },
  pickup() {
    tone(880, 880, 0.09, 'square', 0.12);
    tone(1320, 1320, 0.09, 'square', 0.12, 0, 0.09);
    tone(1760, 1760, 0.16, 'square', 0.12, 0, 0.18);
  },
  spotted() {
    if (!ctx) return;
    playSnd('spotted', 0.5, true);
    if (SND.spotted) return;
    tone(520, 90, 0.7, 'sawtooth', 0.22);
    hiss(0.4, 0.2, 2400, 'highpass');
  },
  lost() {
    tone(160, 60, 0.6, 'sine', 0.15);
  },
  // Caught: the Smilers scream; an entity's catch is TV static under its cry.
  scare(dur, kind) {
    if (kind === 'death') {
      playSnd('death', 1.6, true);
      return;
    }
    addLog('static@' + STATIC_VOL);
    if (!ctx) {
      addLog('spotted@1.7');
      return;
    }
    const t = ctx.currentTime;
    const src = ctx.createBufferSource();
    src.buffer = noiseBuf;
    src.loop = true;
    const g = ctx.createGain();
    g.gain.setValueAtTime(STATIC_VOL, t);
    g.gain.setValueAtTime(STATIC_VOL, t + Math.max(0, dur - STATIC_FADE));
    g.gain.linearRampToValueAtTime(0, t + dur);
    src.connect(g).connect(master);
    src.start(t);
    src.stop(t + dur + TAIL);
    playSnd('spotted', 1.7, true);
    if (SND.spotted) return;
    addLog('spotted-fallback');
    tone(900, 60, 1.4, 'sawtooth', 0.5);
    tone(1370, 110, 1.2, 'square', 0.3);
  },
  unlock() {
    run([392, 523, 659, 784], 0.11, 0.25, 'triangle', 0.16);
  },
  win() {
    run([523, 659, 784, 1047, 1319], 0.15, 0.5, 'triangle', 0.18);
  },
  locked() {
    tone(110, 90, 0.18, 'square', 0.1);
  },
  crackle(vol, pan) {
    if (!ctx) return;
    for (let i = 0; i < 4; i++) later(i * 70 + 50 * r(), () => hiss(0.04, vol, 2600 + 2000 * r(), 'bandpass'));
    tone(180, 120, 0.2, 'sine', 0.6 * vol, pan);
  },
  item() {
    tone(660, 990, 0.12, 'triangle', 0.14);
    tone(990, 1320, 0.12, 'triangle', 0.12, 0, 0.09);
  },
  drop() {
    tone(420, 180, 0.14, 'triangle', 0.12);
    hiss(0.07, 0.1, 1200);
  },
  place() {
    tone(300, 200, 0.12, 'square', 0.1);
    hiss(0.08, 0.12, 900);
  },
  merge() {
    run([523, 784, 1047, 1568], 0.07, 0.3, 'square', 0.08, 1.01);
    hiss(0.4, 0.12, 5000, 'highpass');
  },
  boing() {
    tone(220, 880, 0.35, 'triangle', 0.2);
  },
  eat() {
    if (!ctx) return;
    for (const ms of [0, 110, 220]) later(ms, () => hiss(0.06, 0.18, 3000));
  },
  beat(vol) {
    tone(62, 38, 0.13, 'sine', vol);
    tone(52, 34, 0.15, 'sine', 0.8 * vol, 0, 0.15);
  },
  creep(vol, pan) {
    hiss(0.45, vol, 1100, 'bandpass');
    tone(74, 58, 0.4, 'sine', 1.6 * vol, pan);
  },
  click() {
    tone(1400, 900, 0.03, 'square', 0.04);
  },
  light(on) {
    const f = on ? 900 : 500;
    tone(f, f, 0.03, 'square', 0.08);
  },
  achieve() {
    if (!ctx) return;
    run([1568, 1976, 2349, 2794, 3136], 0.035, 0.16, 'triangle', 0.05, 1.02, [-0.6, -0.3, 0, 0.3, 0.6]);
    bell(784, 0.2, 0.2);
    bell(988, 0.26, 0.17);
    bell(1175, 0.32, 0.16);
    bell(1568, 0.42, 0.12);
    tone(196, 196, 1.3, 'sine', 0.12, 0, 0.18);
    tone(293.7, 293.7, 1.2, 'sine', 0.07, 0, 0.2);
    hiss(0.9, 0.04, 7000, 'highpass');
  },
  yip() {
    tone(1250, 1700, 0.07, 'square', 0.06);
    tone(1500, 1100, 0.09, 'square', 0.05, 0, 0.09);
  },
};

// The Farlands: a random broken sound, crushed through the staircase curve.
export function glitchSound() {
  if (!ctx) return;
  const now = ctx.currentTime;
  const kind = r();
  let src;
  if (kind < 0.62) {
    const have = GLITCH_FROM.filter((n) => SND[n]);
    if (!have.length) return;
    const buf = SND[pick(have)];
    src = ctx.createBufferSource();
    src.buffer = buf;
    src.playbackRate.value = pick(GLITCH_RATES) * (0.9 + 0.2 * r());
    const offset = r() * Math.max(0.1, buf.duration - 0.6);
    const len = 0.04 + 0.5 * r();
    const stuck = r() < 0.5;
    if (stuck) {
      src.loop = true;
      src.loopStart = offset;
      src.loopEnd = offset + 0.02 + 0.09 * r();
    }
    src.start(now, offset);
    src.stop(now + (stuck ? len * 2.5 : len));
  } else if (kind < 0.85) {
    src = ctx.createOscillator();
    src.type = 'square';
    for (let i = 0; i < CHIRPS; i++) src.frequency.setValueAtTime(80 + 1800 * r(), now + i * CHIRP_S);
    src.start(now);
    src.stop(now + CHIRP_LEN);
  } else {
    src = ctx.createBufferSource();
    src.buffer = noiseBuf;
    src.playbackRate.value = 0.05 + 0.3 * r();
    src.start(now, 0.5 * r());
    src.stop(now + 0.1 + 0.35 * r());
  }
  const shaper = ctx.createWaveShaper();
  shaper.curve = crushCurve;
  const out = ctx.createGain();
  out.gain.value = 0.18 + 0.22 * r();
  src.connect(shaper).connect(out).connect(master);
}

// The Farlands' crash: the last few milliseconds of sound stuck on repeat for a moment.
export function crashBuzz() {
  if (!ctx) return;
  const sr = ctx.sampleRate;
  const buf = ctx.createBuffer(1, Math.trunc(sr * BUZZ_S), sr);
  const d = buf.getChannelData(0);
  for (let i = 0; i < d.length; i++) d[i] = (Math.sin(0.31 * i) > 0 ? 0.5 : -0.5) * 0.6 + (2 * r() - 1) * 0.35;
  const src = ctx.createBufferSource();
  src.buffer = buf;
  src.loop = true;
  const g = ctx.createGain();
  g.gain.value = BUZZ_VOL;
  src.connect(g).connect(master);
  src.start();
  setTimeout(() => stopSource(src), BUZZ_MS);
}

// The engine's voices by the ids it chose; a voice that ends by itself is forgotten.
const voices = new Map();

function forget(id) {
  const h = voices.get(id);
  voices.delete(id);
  return h;
}

// The engine's sound port.
export const sfxPort = {
  // A catalogue entry: a and b are its volume and stereo position, or running for step, on for light, and the
  // length and the death flag for scare.
  sfx(name, a, b) {
    // The Farlands' broken sound, now or a in milliseconds; the crash's stuck sound.
    if (name === 'glitchSound') {
      if (a > 0) setTimeout(glitchSound, a);
      else glitchSound();
      return;
    }
    if (name === 'crashBuzz') {
      crashBuzz();
      return;
    }
    if (!Object.hasOwn(sfx, name)) return;
    if (name === 'step' || name === 'light') sfx[name](a !== 0);
    else if (name === 'scare') sfx.scare(a, b ? 'death' : 'none');
    else sfx[name](a, b);
  },
  playSnd(name, vol, exclusive) {
    playSnd(name, vol, exclusive);
  },
  voice(id, name, vol, loop, wet) {
    forget(id)?.stop();
    const h = voice(name, vol, { loop, wet });
    if (!h) return;
    voices.set(id, h);
    h.source.addEventListener('ended', () => {
      if (voices.get(id) === h) voices.delete(id);
    });
  },
  steer(id, gain, pan) {
    steer(voices.get(id), gain, pan);
  },
  hush(id, tc) {
    hush(forget(id), tc);
  },
  hum(level, tc) {
    if (chaseGain) glide(chaseGain.gain, level, tc);
  },
};

// The sound's part of the debug handle: the engine's and the catalogue's, read live.
export const soundHandle = Object.defineProperties(
  { sfx, sfxPort, tone, hiss, bell, glitchSound, crashBuzz, voices },
  Object.getOwnPropertyDescriptors(audioHandle),
);
