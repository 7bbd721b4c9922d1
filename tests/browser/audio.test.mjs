// The game's sound in Chromium, read from a tap on the audio graph rather than by ear: what each catalogue entry
// builds, the shared channel, voices, mute, the graph without recordings or without Web Audio, the ambience's
// fallback, the claim between two copies of the game, and boot not waiting for the recordings.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, docWithPayload, open, startRun, useBrowser } from './page.mjs';
import { installTap, notes } from './audiotap.mjs';

const shared = useBrowser();
const EPS = 1e-6;
// The fresh random number every effect draws, pinned while an effect is built.
const R = 0.25;
const RECORDINGS = ['spotted', 'daze', 'ring', 'behind', 'dontlook', 'death', 'bark', 'horror', 'prank', 'ambience'];
const AMBIENCE_BYTES = statSync(join(ROOT, 'game', 'assets', 'out', 'ambience.mp3')).size;

// The notes the Part's building blocks make, times relative to the call.
const T = (f0, f1, dur, type, vol, pan = null, at = 0) => ({
  kind: 'tone', type, freq: [['setValueAtTime', f0, at], ['exponentialRampToValueAtTime', f1, at + dur]],
  gain: [['setValueAtTime', 0.0008, 0], ['setValueAtTime', vol, at], ['exponentialRampToValueAtTime', 0.0008, at + dur]],
  start: [at], stop: [at + dur + 0.02], pan, to: ['master'],
});
const H = (dur, vol, freq, filter = 'lowpass', flat = false) => ({
  kind: 'hiss', loop: true, filter, freq: [['value', freq]],
  gain: [['setValueAtTime', vol, 0], ...(flat ? [['setValueAtTime', vol, dur - 0.05]] : []),
    ['exponentialRampToValueAtTime', 0.0008, dur]],
  start: [0, 0.8 * R], stop: [dur + 0.02], pan: null, to: ['master'],
});
const PARTIALS = [[1, 1, 1.6], [2.01, 0.42, 1.1], [3.02, 0.22, 0.7], [4.17, 0.12, 0.45]];
const B = (f, at, vol) => PARTIALS.map(([mul, level, len]) => ({
  kind: 'bell', type: 'sine', freq: [['value', f * mul]], send: [['value', 0.18]],
  gain: [['setValueAtTime', 0.0001, at], ['exponentialRampToValueAtTime', vol * level, at + 0.012],
    ['exponentialRampToValueAtTime', 0.0001, at + len]],
  start: [at], stop: [at + len + 0.05], pan: null, to: ['master', 'reverb'],
}));
const STATIC = (dur) => ({
  kind: 'static', loop: true, gain: [['setValueAtTime', 0.85, 0], ['setValueAtTime', 0.85, dur - 0.08],
    ['linearRampToValueAtTime', 0, dur]], start: [0], stop: [dur + 0.02], pan: null, to: ['master'],
});
const REC = (name, vol, loop = false) => ({ kind: 'rec', name, loop, gain: [['value', vol]], start: [], stop: null, pan: null, to: ['master'] });
const tones = (freqs, apart, dur, type, vol, rise = 1, pans = []) =>
  freqs.map((f, i) => T(f, f * rise, dur, type, vol, pans[i] || null, i * apart));

// Each engine request with its two numbers, and the notes the Part says it makes.
const CATALOGUE = [
  ['step', 1, 0, [H(0.07, 0.2, 420 + 160 * R)]],
  ['step', 0, 0, [H(0.07, 0.12, 420 + 160 * R)]],
  ['door', 0.5, 0, [H(0.16, 0.08, 700), T(140, 70, 0.12, 'square', 0.025)]],
  ['pickup', 1, 0, [T(880, 880, 0.09, 'square', 0.12), T(1320, 1320, 0.09, 'square', 0.12, null, 0.09),
    T(1760, 1760, 0.16, 'square', 0.12, null, 0.18)]],
  ['spotted', 1, 0, [REC('spotted', 0.5)]],
  ['lost', 1, 0, [T(160, 60, 0.6, 'sine', 0.15)]],
  ['scare', 2.5, 0, [STATIC(2.5), REC('spotted', 1.7)]],
  ['scare', 2.168, 1, [REC('death', 1.6)]],
  ['unlock', 1, 0, tones([392, 523, 659, 784], 0.11, 0.25, 'triangle', 0.16)],
  ['win', 1, 0, tones([523, 659, 784, 1047, 1319], 0.15, 0.5, 'triangle', 0.18)],
  ['locked', 1, 0, [T(110, 90, 0.18, 'square', 0.1)]],
  ['crackle', 0.08, 0.5, [...Array(4).fill(H(0.04, 0.08, 2600 + 2000 * R, 'bandpass')), T(180, 120, 0.2, 'sine', 0.048, 0.5)]],
  ['item', 1, 0, [T(660, 990, 0.12, 'triangle', 0.14), T(990, 1320, 0.12, 'triangle', 0.12, null, 0.09)]],
  ['drop', 1, 0, [T(420, 180, 0.14, 'triangle', 0.12), H(0.07, 0.1, 1200)]],
  ['place', 1, 0, [T(300, 200, 0.12, 'square', 0.1), H(0.08, 0.12, 900)]],
  ['merge', 1, 0, [...tones([523, 784, 1047, 1568], 0.07, 0.3, 'square', 0.08, 1.01), H(0.4, 0.12, 5000, 'highpass')]],
  ['boing', 1, 0, [T(220, 880, 0.35, 'triangle', 0.2)]],
  ['eat', 1, 0, Array(3).fill(H(0.06, 0.18, 3000))],
  ['beat', 0.5, 0, [T(62, 38, 0.13, 'sine', 0.5), T(52, 34, 0.15, 'sine', 0.4, null, 0.15)]],
  ['creep', 0.1, -0.4, [H(0.45, 0.1, 1100, 'bandpass'), T(74, 58, 0.4, 'sine', 0.16, -0.4)]],
  ['click', 1, 0, [T(1400, 900, 0.03, 'square', 0.04)]],
  ['light', 1, 0, [T(900, 900, 0.03, 'square', 0.08)]],
  ['light', 0, 0, [T(500, 500, 0.03, 'square', 0.08)]],
  ['achieve', 1, 0, [
    ...tones([1568, 1976, 2349, 2794, 3136], 0.035, 0.16, 'triangle', 0.05, 1.02, [-0.6, -0.3, 0, 0.3, 0.6]),
    ...B(784, 0.2, 0.2), ...B(988, 0.26, 0.17), ...B(1175, 0.32, 0.16), ...B(1568, 0.42, 0.12),
    T(196, 196, 1.3, 'sine', 0.12, null, 0.18), T(293.7, 293.7, 1.2, 'sine', 0.07, null, 0.2), H(0.9, 0.04, 7000, 'highpass')]],
  ['yip', 1, 0, [T(1250, 1700, 0.07, 'square', 0.06), T(1500, 1100, 0.09, 'square', 0.05, null, 0.09)]],
];
// The timers that start the noise of the entries built in pieces, in milliseconds.
const TIMERS = { crackle: [50 * R, 70 + 50 * R, 140 + 50 * R, 210 + 50 * R], eat: [0, 110, 220] };
// The building blocks called directly: the floor of a glide, a panner only off the centre, a held hiss.
const BLOCKS = [
  ['tone', [100, 5, 0.2, 'sine', 0.1], [T(100, 20, 0.2, 'sine', 0.1)]],
  ['tone', [440, 440, 0.1, 'square', 0.1, 0], [T(440, 440, 0.1, 'square', 0.1)]],
  ['tone', [440, 440, 0.1, 'square', 0.1, 1.5, 0.3], [T(440, 440, 0.1, 'square', 0.1, 1, 0.3)]],
  ['tone', [440, 440, 0.1, 'square', 0.1, -0.25], [T(440, 440, 0.1, 'square', 0.1, -0.25)]],
  ['hiss', [0.3, 0.2, 800, 'highpass', true], [H(0.3, 0.2, 800, 'highpass', true)]],
  ['bell', [660, 0.1, 0.3], B(660, 0.1, 0.3)],
];

// Times on the audio clock made relative to the call.
function relative(note, now) {
  const ev = (list) => list && list.map(([m, ...a]) => {
    if (m === 'value') return [m, ...a];
    if (m === 'cancelScheduledValues') return [m, a[0] - now];
    return [m, a[0], a[1] - now, ...a.slice(2)];
  });
  const out = { ...note, gain: ev(note.gain), start: note.start && note.start.map((t, i) => (i === 0 ? t - now : t)),
    stop: note.stop && note.stop.map((t) => t - now) };
  if (note.freq) out.freq = ev(note.freq);
  if (note.send) out.send = ev(note.send);
  return out;
}

const sortKey = (n) => `${n.kind}|${(n.start?.[0] ?? -1).toFixed(4)}|${JSON.stringify(n.freq?.[0] ?? n.name)}`;
const sorted = (list) => [...list].sort((a, b) => (sortKey(a) < sortKey(b) ? -1 : sortKey(a) > sortKey(b) ? 1 : 0));

function near(actual, expected, path) {
  if (typeof expected === 'number') {
    assert.equal(typeof actual, 'number', `${path}: ${JSON.stringify(actual)} is not a number`);
    assert.ok(Math.abs(actual - expected) < EPS, `${path}: ${actual} != ${expected}`);
  } else if (Array.isArray(expected)) {
    assert.ok(Array.isArray(actual), `${path}: ${JSON.stringify(actual)} is not a list`);
    assert.equal(actual.length, expected.length, `${path}: ${JSON.stringify(actual)} against ${JSON.stringify(expected)}`);
    expected.forEach((e, i) => near(actual[i], e, `${path}[${i}]`));
  } else if (expected && typeof expected === 'object') {
    for (const k of Object.keys(expected)) near(actual?.[k], expected[k], `${path}.${k}`);
  } else {
    assert.equal(actual, expected, path);
  }
}

function sameNotes(actual, expected, what) {
  const a = sorted(actual), e = sorted(expected);
  assert.equal(a.length, e.length, `${what}: ${a.length} notes, want ${e.length}: ${a.map((n) => n.kind).join(' ')}`);
  e.forEach((n, i) => near(a[i], n, `${what} note ${i}`));
}

// A page with the tap installed (and any other init script), in a context of its own.
async function tapped(browser, { file, init, setup, noLock } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  await context.addInitScript(installTap);
  if (init) await context.addInitScript(init, setup);
  if (noLock) await context.addInitScript(() => { Element.prototype.requestPointerLock = () => { throw new Error('refused'); }; });
  const { page, errors } = await open(context, file ? { file } : undefined);
  return { context, page, errors };
}

// The first gesture: a real click on the first menu button.
async function firstClick(page) {
  if (await page.isVisible('#lgGuest')) await page.click('#lgGuest');
  else await page.click('[data-s=title] [data-go=play]');
  await page.waitForFunction(() => __G.audioStarted);
}

const allDecoded = (page, names) => page.waitForFunction((n) => n.every((k) => k in __G.SND), names, { timeout: 15000 });

// Runs calls in the page on a stopped audio clock with the random source pinned, and returns the notes they made
// with times relative to the call, the timers they set, and the log entries they added.
function build(page, calls, waitMs = 0) {
  return page.evaluate(async ({ calls, R, waitMs }) => {
    await __G.audioCtx.suspend();
    __tap.take();
    const rnd = Math.random, timer = window.setTimeout, delays = [];
    const logAt = __G.LOG.length;
    const now = __G.audioCtx.currentTime;
    Math.random = () => R;
    window.setTimeout = (fn, ms, ...rest) => {
      delays.push(ms);
      return timer(fn, ms, ...rest);
    };
    const results = [];
    try {
      for (const [fn, args] of calls) {
        const target = fn.includes('.') ? __G[fn.split('.')[0]] : __G;
        const name = fn.includes('.') ? fn.split('.')[1] : fn;
        const value = target[name](...args);
        results.push(value === undefined || value === null || typeof value === 'number' ? value ?? null : typeof value);
      }
    } finally {
      window.setTimeout = timer;
    }
    await new Promise((r) => timer(r, waitMs));
    Math.random = rnd;
    return { now, later: __G.audioCtx.currentTime, recs: __tap.take(), delays, results, log: __G.LOG.slice(logAt) };
  }, { calls, R, waitMs });
}

async function built(page, calls, waitMs) {
  const b = await build(page, calls, waitMs);
  assert.equal(b.later, b.now, 'the audio clock stood still while the sounds were built');
  return { ...b, notes: notes(b.recs).map((n) => relative(n, b.now)) };
}

test('every catalogue entry the engine asks for builds the notes of its recipe', async () => {
  const { context, page, errors } = await tapped(shared.browser);
  try {
    await firstClick(page);
    await allDecoded(page, RECORDINGS);
    for (const [name, a, b, expected] of CATALOGUE) {
      const got = await built(page, [['sfxPort.sfx', [name, a, b]]], TIMERS[name] ? 400 : 0);
      sameNotes(got.notes, expected, `${name}(${a}, ${b})`);
      if (TIMERS[name]) near(got.delays, TIMERS[name], `${name}'s timers`);
    }
    for (const [fn, args, expected] of BLOCKS) sameNotes((await built(page, [[fn, args]])).notes, expected, `${fn}(${args})`);
    const scare = await built(page, [['sfxPort.sfx', ['scare', 1.2, 0]]]);
    assert.deepEqual(scare.log, ['static@0.85', 'spotted@1.7']);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the graph: master at the volume, the hum, the reverb room, the crush staircase; recordings replace DUR', async () => {
  const { context, page, errors } = await tapped(shared.browser);
  try {
    assert.deepEqual(await page.evaluate(() => ({ nodes: __tap.nodes.length, decodes: __tap.decodes.length, audio: __G.audio })),
      { nodes: 0, decodes: 0, audio: { context: false, decoded: [], ambience: 'none' } }, 'nothing before the first gesture');
    await firstClick(page);
    await allDecoded(page, RECORDINGS);
    const g = await page.evaluate(() => {
      const recs = __tap.take();
      const ir = __G.reverb.buffer;
      const env = (i) => Math.pow(1 - i / ir.length, 2.6);
      let within = true, peak = 0;
      for (let c = 0; c < 2; c++) {
        const d = ir.getChannelData(c);
        for (let i = 0; i < d.length; i++) if (Math.abs(d[i]) > env(i) + 1e-6) within = false;
        for (let i = 0; i < 2000; i++) peak = Math.max(peak, Math.abs(d[i]));
      }
      const noise = __G.noiseBuf.getChannelData(0);
      const curve = __G.crushCurve;
      const dur = {};
      for (const k of Object.keys(__G.SND)) if (k !== 'ambience') dur[k] = __G.DUR[k] - __G.SND[k].duration;
      return {
        sr: __G.audioCtx.sampleRate, irChannels: ir.numberOfChannels, irLength: ir.length, within, peak,
        noise: [__G.noiseBuf.numberOfChannels, noise.length, Math.min(...noise) >= -1 && Math.max(...noise) <= 1],
        curve: [curve.length, [0, 511, 560, 600, 700, 1023].map((i) => curve[i]), new Set(curve).size],
        hum: recs.filter((r) => r.kind === 'osc').map((r) => [r, recs.find((n) => n.id === r.out[0])])
          .filter(([, gain]) => gain.out.includes('chaseGain'))
          .map(([r, gain]) => [r.type, r.events.frequency, gain.events.gain, gain.out, r.starts.length]),
        humFilter: recs.filter((r) => r.kind === 'filter' && r.out.includes('master')).map((r) => [r.type, r.events.frequency]),
        master: [__G.master.gain.value, __G.masterLevel()], dur, log: __G.LOG, ambience: __G.audio.ambience,
        payloadGone: !document.getElementById('asset-ambience'),
      };
    });
    assert.equal(g.irChannels, 2);
    assert.equal(g.irLength, Math.round(2.6 * g.sr));
    assert.ok(g.within && g.peak > 0.9, `the impulse decays within its envelope from full level (peak ${g.peak})`);
    assert.deepEqual(g.noise, [1, g.sr, true]);
    near(g.curve, [1024, [-1, 0, 0.2, 0.4, 1, 1], 11], 'the crush curve');
    assert.deepEqual(g.hum, [
      ['sawtooth', [['value', 110]], [['value', 0.5]], ['chaseGain'], 1],
      ['sawtooth', [['value', 116.5]], [['value', 0.45]], ['chaseGain'], 1],
      ['square', [['value', 233.1]], [['value', 0.14]], ['chaseGain'], 1],
    ]);
    assert.deepEqual(g.humFilter, [['lowpass', [['value', 900]]]]);
    near(g.master, [0.85, 0.85], 'master');
    for (const [k, d] of Object.entries(g.dur)) assert.ok(Math.abs(d) < 1e-9, `DUR.${k} is the decoded length`);
    assert.equal(Object.keys(g.dur).length, 9);
    assert.deepEqual(g.log, ['ambience-webaudio']);
    assert.equal(g.ambience, 'playing');
    assert.ok(g.payloadGone, "the ambience's bytes are let go once decoded");
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the shared channel, voices by id with steering and hushing, and the chase hum', async () => {
  const { context, page, errors } = await tapped(shared.browser);
  try {
    await firstClick(page);
    await allDecoded(page, RECORDINGS);
    // [calls, whether the first recording was cut off, which recording the channel holds after]
    const CHANNEL = [
      [[['playSnd', ['daze', 1.5, true]], ['playSnd', ['spotted', 0.95, true]]], true, 'spotted'],
      [[['playSnd', ['daze', 1.5, true]], ['playSnd', ['bark', 1, false]]], false, 'daze'],
      [[['sfxPort.sfx', ['spotted', 1, 0]], ['sfxPort.sfx', ['scare', 2, 0]]], true, 'spotted'],
      [[['sfxPort.sfx', ['spotted', 1, 0]], ['sfxPort.sfx', ['scare', 2, 1]]], true, 'death'],
    ];
    for (const [calls, cut, holder] of CHANNEL) {
      const b = await built(page, calls);
      const recs = b.notes.filter((n) => n.kind === 'rec');
      assert.deepEqual(recs[0].stop, cut ? [] : null, `${JSON.stringify(calls)}: the first ${cut ? 'is' : 'is not'} cut off`);
      assert.equal(await page.evaluate(() => Object.keys(__G.SND).find((k) => __G.SND[k] === __G.lastVoice?.buffer)), holder);
    }
    const ret = await page.evaluate(() => [__G.playSnd('daze', 1, false), __G.DUR.daze]);
    assert.equal(ret[0], ret[1], 'playSnd returns the length the game times by');

    const v = await built(page, [['sfxPort.voice', [7, 'ring', 0.6, true, 0]], ['sfxPort.voice', [7, 'bark', 1.8, false, 1.4]],
      ['sfxPort.steer', [7, 0.5, 2]], ['sfxPort.steer', [99, 1, 0]]]);
    const [ring, bark] = v.notes.sort((a, b) => (a.name < b.name ? 1 : -1));
    near(ring, { kind: 'rec', name: 'ring', loop: true, stop: [], gain: [['value', 0.6]] }, 'ring, replaced under the same id');
    near(bark, { kind: 'rec', name: 'bark', loop: false, stop: null, to: ['master'],
      gain: [['value', 1.8], ['cancelScheduledValues', 0], ['setTargetAtTime', 0.5, 0, 0.05]],
      pan: 1 }, 'bark, steered');
    const send = v.recs.find((r) => r.kind === 'gain' && r.out.includes('reverb'));
    near(send?.events.gain, [['value', 1.4]], 'the reverb send');
    assert.deepEqual(v.log, ['ring@0.6', 'bark@1.8']);
    const h = await built(page, [['sfxPort.hush', [7, 0.15]], ['sfxPort.steer', [7, 1, 0]], ['sfxPort.voice', [8, 'horror', 1, true, 0]],
      ['sfxPort.hush', [8, 0]]]);
    const hushed = await page.evaluate(() => __G.voices.size);
    assert.equal(hushed, 0, 'hushed voices are forgotten');
    near(h.notes, [{ name: 'horror', stop: [] }], 'horror stops at once');
    const barkRec = await page.evaluate(() => {
      const r = __tap.nodes.filter((n) => n.kind === 'source' && n.node.buffer === __G.SND.bark).at(-1);
      return { stops: r.stops.map((s) => s[0] - __G.audioCtx.currentTime), gain: __tap.eventsOf(r.out[0], 'gain', 3) };
    });
    near(barkRec, { stops: [0.9], gain: [['cancelScheduledValues', 0], ['setTargetAtTime', 0, 0, 0.15]] }, 'bark fades and stops');

    const hum = await page.evaluate(() => {
      const take = () => __tap.eventsOf(__G.chaseGain, 'gain').slice(-2);
      __G.sfxPort.hum(0.13, 0.25);
      const up = take();
      __G.sfxPort.hum(0, 0);
      return [up, take()];
    });
    near(hum, [[['cancelScheduledValues', 0], ['setTargetAtTime', 0.13, 0, 0.25]],
      [['cancelScheduledValues', 0], ['setValueAtTime', 0, 0]]], 'the hum glides');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('muted, every sound still starts under a master at 0; pausing silences the ambience at once', async () => {
  const { context, page, errors } = await tapped(shared.browser, { noLock: true });
  try {
    await firstClick(page);
    await allDecoded(page, RECORDINGS);
    await page.keyboard.press('KeyM');
    const muted = await page.evaluate(async () => {
      await __G.audioCtx.resume();
      __tap.take();
      __G.sfxPort.sfx('pickup', 1, 0);
      __G.sfxPort.voice(3, 'ring', 0.6, true, 0);
      const started = __tap.take().filter((r) => r.starts.length).length;
      await new Promise((r) => setTimeout(r, 150));
      return { muted: __G.muted, level: __G.masterLevel(), gain: __G.master.gain.value, started, ctx: __G.audioCtx.state };
    });
    assert.deepEqual(muted, { muted: true, level: 0, gain: 0, started: 4, ctx: 'running' });
    await page.keyboard.press('KeyM');
    await page.waitForFunction(() => Math.abs(__G.master.gain.value - 0.85) < 1e-6);
    await page.evaluate(() => { __G.SET.vol = 0.5; __G.applyVolume(); });
    await page.waitForFunction(() => Math.abs(__G.master.gain.value - 0.425) < 1e-6);

    await startRun(page);
    await page.waitForFunction(() => __G.audio.ambience === 'playing');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => __G.state === 'pause');
    const paused = await page.evaluate(() => ({
      ambience: __G.audio.ambience, ctx: __G.audioCtx.state,
      last: __tap.eventsOf(__G.ambGain, 'gain').at(-1).slice(0, 2),
    }));
    assert.deepEqual(paused, { ambience: 'silent', ctx: 'running', last: ['setValueAtTime', 0] });
    await page.click('#msgBtns .item >> text=RESUME');
    await page.waitForFunction(() => __G.state === 'play' && __G.audio.ambience === 'playing');
    // The engine's own requests reach the catalogue: the flashlight's switch.
    await page.evaluate(() => __tap.take());
    await page.keyboard.press('KeyF');
    const light = notes(await page.evaluate(() => __tap.take())).filter((n) => n.kind === 'tone');
    assert.deepEqual(light.map((n) => [n.type, n.freq[0][1]]), [['square', 900]]);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('without Web Audio every entry is silent and harmless, timing keeps DUR, and the ambience plays from an element', async () => {
  const { context, page, errors } = await tapped(shared.browser, {
    init: () => { delete window.AudioContext; delete window.webkitAudioContext; },
  });
  try {
    await firstClick(page);
    const r = await page.evaluate(async (entries) => {
      const logAt = __G.LOG.length;
      for (const [name, a, b] of entries) __G.sfxPort.sfx(name, a, b);
      for (const fn of ['glitchSound', 'crashBuzz']) __G[fn]();
      __G.sfxPort.voice(1, 'ring', 0.6, true, 0);
      __G.sfxPort.steer(1, 1, 0);
      __G.sfxPort.hush(1, 0.1);
      __G.sfxPort.hum(0.13, 0.25);
      await new Promise((res) => setTimeout(res, 400));
      return {
        audio: __G.audio.context, nodes: __tap.nodes.length, achieve: __G.sfx.achieve(),
        dur: [__G.playSnd('daze', 1.5, true), __G.DUR.daze], voice: __G.voice('ring', 0.6, { loop: true }),
        log: __G.LOG.slice(logAt),
      };
    }, CATALOGUE.map(([n, a, b]) => [n, a, b]));
    assert.deepEqual(r, {
      audio: false, nodes: 0, achieve: undefined, dur: [9.9, 9.9], voice: null,
      log: ['static@0.85', 'spotted@1.7', 'death@1.6', 'ring@0.6', 'daze@1.5', 'ring@0.6'],
    });
    await page.waitForFunction(() => __G.audio.ambience === 'playing (fallback)', null, { timeout: 5000 });
    await page.keyboard.press('KeyM');
    assert.equal(await page.evaluate(() => __G.ambEl.muted), true);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test("the ambience falls back to an element when its recording will not decode; the others still decode", async () => {
  const { context, page, errors } = await tapped(shared.browser, {
    init: (bytes) => {
      const decode = BaseAudioContext.prototype.decodeAudioData;
      BaseAudioContext.prototype.decodeAudioData = function (buf, ...rest) {
        return buf.byteLength === bytes ? Promise.reject(new DOMException('bad', 'EncodingError')) : decode.call(this, buf, ...rest);
      };
    },
    setup: AMBIENCE_BYTES, noLock: true,
  });
  try {
    await firstClick(page);
    await allDecoded(page, RECORDINGS.slice(0, 9));
    await page.waitForFunction(() => __G.audio.ambience === 'playing (fallback)', null, { timeout: 5000 });
    const r = await page.evaluate(() => ({
      ambSrc: __G.ambSrc, vol: __G.ambEl.volume, loop: __G.ambEl.loop, payload: !!document.getElementById('asset-ambience'),
      webaudio: __G.LOG.includes('ambience-webaudio'),
    }));
    assert.deepEqual(r, { ambSrc: null, vol: 0.9, loop: true, payload: false, webaudio: false });
    await startRun(page);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => __G.state === 'pause');
    assert.equal(await page.evaluate(() => __G.audio.ambience), 'paused');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a recording that never decodes: the cry and the catch are synthesized, and glitches make only chirps and noise', async () => {
  const file = docWithPayload('asset-spotted', Buffer.from('not an mp3 at all'), 'nospotted.html');
  const { context, page, errors } = await tapped(shared.browser, { file });
  try {
    await firstClick(page);
    await allDecoded(page, RECORDINGS.filter((n) => n !== 'spotted'));
    const spotted = await built(page, [['sfxPort.sfx', ['spotted', 1, 0]]]);
    sameNotes(spotted.notes, [T(520, 90, 0.7, 'sawtooth', 0.22), H(0.4, 0.2, 2400, 'highpass')], 'spotted, synthesized');
    const scare = await built(page, [['sfxPort.sfx', ['scare', 2.4, 0]]]);
    sameNotes(scare.notes, [STATIC(2.4), T(900, 60, 1.4, 'sawtooth', 0.5), T(1370, 110, 1.2, 'square', 0.3)], 'scare, synthesized');
    assert.deepEqual(scare.log, ['static@0.85', 'spotted@1.7', 'spotted-fallback']);
    const left = await page.evaluate(() => [__G.DUR.spotted, __G.voice('spotted', 1), __G.playSnd('spotted', 1, true)]);
    assert.deepEqual(left, [2.351, null, 2.351]);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('boot does not wait for the recordings: nothing decodes before the first gesture, and play goes on while they decode', async () => {
  // Decoding that never finishes.
  const { context, page, errors } = await tapped(shared.browser, {
    init: () => {
      window.__asked = 0;
      BaseAudioContext.prototype.decodeAudioData = () => {
        window.__asked++;
        return new Promise(() => {});
      };
    },
  });
  try {
    const atBoot = await page.evaluate(() => ({ ready: __G.ready, drawn: __G.bootMs !== null || null, decodes: __asked }));
    await page.waitForFunction(() => __G.bootMs !== null);
    assert.deepEqual({ ...atBoot, drawn: true }, { ready: true, drawn: true, decodes: 0 });
    await startRun(page);
    await page.waitForFunction(() => __asked === 10);
    const frames = await page.evaluate(async () => {
      __G.frameWork.fill(-1);
      await new Promise((r) => setTimeout(r, 500));
      return Array.from(__G.frameWork).filter((v) => v >= 0).length;
    });
    assert.ok(frames > 5, `the frame loop ran on while decoding hung: ${frames} frames in 0.5 s`);
    const r = await page.evaluate(() => ({ state: __G.state, decoded: __G.audio.decoded, voice: __G.voice('ring', 1), dur: __G.DUR.ring,
      glitch: (() => { const rnd = Math.random; Math.random = () => 0.1; try { __tap.take(); __G.glitchSound(); return __tap.take().length; } finally { Math.random = rnd; } })() }));
    assert.deepEqual(r, { state: 'play', decoded: [], voice: null, dur: 23.275, glitch: 0 });
    // The chirps and the crushed noise need no recording.
    const GLITCHES = [
      [0.7, { kind: 'osc', type: 'square', setAt: 6, stops: [0.28] }],
      [0.9, { kind: 'source', buffer: 'noise', rate: 0.05 + 0.3 * 0.9, stops: [0.1 + 0.35 * 0.9] }],
    ];
    for (const [rv, want] of GLITCHES) {
      const g = await page.evaluate(async (rv) => {
        await __G.audioCtx.suspend();
        const rnd = Math.random;
        Math.random = () => rv;
        __tap.take();
        const now = __G.audioCtx.currentTime;
        try {
          __G.glitchSound();
        } finally {
          Math.random = rnd;
        }
        const recs = __tap.take();
        const src = recs.find((n) => n.kind === 'osc' || n.kind === 'source');
        const shaper = recs.find((n) => n.kind === 'shaper');
        return {
          kind: src.kind, type: src.kind === 'osc' ? src.type : undefined, buffer: src.buffer,
          setAt: src.events.frequency?.filter((e) => e[0] === 'setValueAtTime').length,
          rate: src.events.playbackRate?.[0][1], stops: src.stops.map((s) => s[0] - now),
          crushed: shaper.curve && shaper.out.length === 1,
        };
      }, rv);
      near(g, { ...want, crushed: true }, `glitch at r = ${rv}`);
    }
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('two copies of the game: the one clicked last holds the sound, the other falls silent and pauses its run', async () => {
  const context = await shared.browser.newContext({ viewport: { width: 1280, height: 720 } });
  // Without the pointer lock, so opening the second copy does not itself pause the first.
  await context.addInitScript(() => { Element.prototype.requestPointerLock = () => { throw new Error('refused'); }; });
  try {
    const a = await open(context);
    await startRun(a.page);
    await a.page.waitForFunction(() => __G.audio.ambience === 'playing');
    const b = await open(context);
    // The copy in front repeats its claim every 2 s; clicking right after one keeps the two claims from crossing.
    const claim = await b.page.evaluate(() => localStorage.getItem('drevmoor-front'));
    await b.page.waitForFunction((c) => localStorage.getItem('drevmoor-front') !== c, claim);
    await firstClick(b.page);
    await a.page.waitForFunction(() => !__G.inFront);
    const behind = await a.page.evaluate(async () => {
      await new Promise((r) => setTimeout(r, 200));
      return { state: __G.state, ambience: __G.audio.ambience, ctx: __G.audioCtx.state, front: localStorage.getItem('drevmoor-front').split(':')[0] };
    });
    const bId = await b.page.evaluate(() => __G.TAB_ID);
    assert.deepEqual(behind, { state: 'pause', ambience: 'silent', ctx: 'suspended', front: bId });
    assert.equal(await b.page.evaluate(() => __G.inFront), true);
    // A key pressed in the copy behind brings it back to the front, and the other one goes behind.
    await a.page.keyboard.press('KeyX');
    await b.page.waitForFunction(() => !__G.inFront);
    const front = await a.page.evaluate(async () => {
      await new Promise((r) => setTimeout(r, 200));
      return { front: __G.inFront, ctx: __G.audioCtx.state, state: __G.state };
    });
    assert.deepEqual(front, { front: true, ctx: 'running', state: 'pause' });
    assert.equal(await b.page.evaluate(() => __G.audio.ambience === 'playing' ? 'playing' : __G.audioCtx.state), 'suspended');
    assert.deepEqual([...a.errors, ...b.errors], []);
  } finally {
    await context.close();
  }
});
