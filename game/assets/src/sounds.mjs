// Makes the game's ten recordings from synthesis and speech synthesis and encodes them to MP3.
import path from 'node:path';
import fs from 'node:fs';
import {
  RATE, samples, white, Biquad, filter, phasor, sine, saw, square, env, smoothstep, mixIn,
  normalize, loopFold, fit, sox, speak, encodeMp3, cleanup,
} from './dsp.mjs';

const OUT = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../out');
// Exact lengths in seconds: the game times grabs, dazes, rings and Smilers by them.
const LEN = {
  spotted: 2.351, daze: 9.9, ring: 23.275, behind: 3.213, dontlook: 1.985,
  death: 2.168, bark: 0.47, horror: 7.811, prank: 36.545, ambience: 139,
};
// Encoder settings: short effects get quality, the long ambience and phone sounds get little room.
const SHORT = ['-V', '5', '--resample', '44.1'];
const LONG = ['--abr', '32', '--resample', '44.1'];
const STEREO = ['-V', '9', '--resample', '44.1'];
const VOICE_REVERB = ['reverb', '60', '40', '90', '100', '15'];

const midi = (m) => 440 * 2 ** ((m - 69) / 12);
const tanh = Math.tanh;

/** Adds src into a loop of dst.length samples, wrapping what runs past the end to the start. */
function mixWrap(dst, src, at, gain = 1) {
  const n = dst.length;
  for (let i = 0; i < src.length; i++) dst[(((at + i) % n) + n) % n] += src[i] * gain;
}

/** A sox effect chain applied to a loop without a seam: processed twice over, the second pass kept. */
function loopSox(buf, effects) {
  const two = new Float32Array(buf.length * 2);
  two.set(buf); two.set(buf, buf.length);
  return sox(two, effects).slice(buf.length, buf.length * 2);
}

/** A voiced source through vowel formants: cries, screams and barks. */
function voiced(n, { f0, formants, drive = 3, breath = 0.3, seed = 1, detune = 1.007 }) {
  const out = new Float32Array(n), pa = phasor(), pb = phasor(0.37), nz = white(seed);
  const bands = formants(0).map(([f, q]) => new Biquad('bp', f, q));
  const breathBand = new Biquad('bp', 2400, 0.9);
  let wobble = 0;
  for (let i = 0; i < n; i++) {
    const t = i / RATE;
    wobble += (nz() * 0.5 - wobble) * 0.002; // slow random pitch drift
    const f = f0(t) * (1 + wobble * 0.08);
    const src = saw(pa(f)) + 0.6 * saw(pb(f * detune));
    let v = 0;
    const fm = formants(t);
    bands.forEach((b, k) => { if (i % 32 === 0) b.set(fm[k][0], fm[k][1]); v += b.run(src) * fm[k][2]; });
    out[i] = tanh(drive * (v + breath * breathBand.run(nz())));
  }
  return out;
}

// ---------------------------------------------------------------- the recordings

function spotted() {
  // not a human voice: a low roar that tears up into a screech and sinks back, ring-modulated and rough
  const n = samples(LEN.spotted);
  const f0 = (t) => t < 0.22 ? 90 + 430 * smoothstep(0, 0.22, t)
    : t < 1.1 ? 520 * (1 + 0.06 * Math.sin(2 * Math.PI * 6 * t))
      : 520 - 360 * smoothstep(1.1, 2.1, t);
  const open = (t) => smoothstep(0, 0.3, t) * (1 - 0.6 * smoothstep(1.2, 2.2, t));
  const cry = voiced(n, {
    f0, seed: 3, drive: 5, breath: 0.6, detune: 1.5,
    formants: (t) => [[420 + 300 * open(t), 5, 1], [800 + 500 * open(t), 6, 0.8], [2500, 7, 0.35]],
  });
  const growl = phasor(), ring = phasor(), nz = white(4);
  for (let i = 0; i < n; i++) {
    const t = i / RATE;
    const g = 0.6 * saw(growl(46 + 10 * nz() ** 2)) * env(t, 0.02, 0.35, 0.5);
    const rm = 0.65 + 0.35 * sine(ring(37));
    cry[i] = (cry[i] * rm + g) * env(t, 0.02, 1.3, 1.0);
  }
  return [fit(normalize([sox(cry, ['reverb', '45', '50', '70'])])[0], n)];
}

function daze() {
  const n = samples(LEN.daze), L = new Float32Array(n), R = new Float32Array(n);
  const rl = phasor(), rr = phasor(), r2 = phasor(), nz = white(11);
  const chord = [110, 116.5, 164.8].map((_, k) => [phasor(k * 0.31), phasor(k * 0.53)]);
  const lpL = new Biquad('lp', 300), lpR = new Biquad('lp', 300), rumble = new Biquad('lp', 110);
  let brown = 0;
  for (let i = 0; i < n; i++) {
    const t = i / RATE;
    // the ringing in the ears, beating between the ears, fading as the head clears
    const ring = 0.22 * smoothstep(0, 0.2, t) * (1 - 0.85 * smoothstep(3, 9.6, t)) * (1 + 0.15 * Math.sin(2 * Math.PI * 0.7 * t));
    const hiss = sine(r2(5290)) * 0.05 * ring;
    // a sick, sagging chord that drifts between the ears
    const sag = 1 - 0.05 * smoothstep(0, 9.9, t) - 0.015 * Math.sin(2 * Math.PI * 0.31 * t);
    let cl = 0, cr = 0;
    chord.forEach(([a, b], k) => { const f = [110, 116.5, 164.8][k] * sag; cl += saw(a(f)); cr += saw(b(f * 1.004)); });
    const pan = 0.5 + 0.5 * Math.sin(2 * Math.PI * 0.13 * t);
    const cut = 300 + 3000 * smoothstep(1, 9, t) ** 2;
    if (i % 64 === 0) { lpL.set(cut); lpR.set(cut); }
    const swell = 0.16 * smoothstep(0, 1.5, t);
    cl = lpL.run(cl) * swell * (1 - pan * 0.7); cr = lpR.run(cr) * swell * (0.3 + pan * 0.7);
    brown = brown * 0.995 + nz() * 0.1;
    const low = rumble.run(brown) * 0.6 * (0.7 + 0.3 * Math.sin(2 * Math.PI * 0.2 * t));
    L[i] = sine(rl(3520)) * ring + hiss + cl + low;
    R[i] = sine(rr(3526)) * ring + hiss + cr + low;
  }
  // a slowing heartbeat
  let t = 0.5;
  for (let k = 0; t < 9.2; k++) {
    for (const [dt, g] of [[0, 0.7], [0.2, 0.45]]) {
      const beat = new Float32Array(samples(0.25)), ph = phasor();
      for (let i = 0; i < beat.length; i++) { const s = i / RATE; beat[i] = sine(ph(62 - 60 * s)) * env(s, 0.008, 0.03, 0.2) * g; }
      mixIn(L, beat, samples(t + dt)); mixIn(R, beat, samples(t + dt));
    }
    t += 1.0 + k * 0.07;
  }
  for (let i = 0; i < n; i++) { const f = 1 - smoothstep(8.4, 9.9, i / RATE); L[i] *= f; R[i] *= f; }
  return normalize([L, R], 0.85);
}

function ring() {
  const n = samples(LEN.ring), out = new Float32Array(n);
  // a little ringtone in A minor, then the buzz of the vibration motor, over and over
  const tune = [[76, 1], [76, 1], [0, 0.5], [71, 1], [72, 1], [74, 2], [72, 1], [71, 1], [69, 3], [0, 1], [69, 1], [72, 1], [76, 2], [74, 1], [72, 1], [71, 3]];
  const step = 0.12, bp = new Biquad('bp', 1600, 0.6);
  let t = 0;
  while (t < LEN.ring) {
    for (const [note, len] of tune) {
      const d = len * step;
      if (note) {
        const tone = new Float32Array(samples(d)), ph = phasor();
        for (let i = 0; i < tone.length; i++) tone[i] = square(ph(midi(note)), 0.25) * env(i / RATE, 0.004, d - 0.03, 0.025);
        mixIn(out, tone, samples(t), 0.5);
      }
      t += d;
    }
    const buzz = new Float32Array(samples(0.5)), ph = phasor();
    for (let i = 0; i < buzz.length; i++) {
      const s = i / RATE;
      buzz[i] = square(ph(155)) * (0.6 + 0.4 * square((s * 24) % 1)) * env(s, 0.02, 0.4, 0.08) * 0.2;
    }
    mixIn(out, filter(buzz, 'lp', 700), samples(t + 0.15));
    t += 0.9;
  }
  for (let i = 0; i < n; i++) out[i] = tanh(1.6 * bp.run(out[i]) + 0.25 * out[i]);
  return [fit(normalize([out])[0], n)];
}

/** A whisper doubled by a darker copy of itself, in a cold room. */
function whisper(words, n, { speed, pitch, shifts }) {
  const out = new Float32Array(n);
  shifts.forEach(([cents, delay, gain], k) => {
    const v = speak(words, { voice: k % 2 ? 'en+whisper' : 'en-us+whisper', speed, pitch, effects: cents ? ['pitch', String(cents)] : [] });
    mixIn(out, v, samples(0.08 + delay), gain);
  });
  const nz = white(21), lp = new Biquad('lp', 180);
  for (let i = 0; i < n; i++) out[i] += lp.run(nz()) * 0.4 * env(i / RATE, n / RATE * 0.5, 0, n / RATE * 0.5);
  return [fit(normalize([sox(normalize([out])[0], VOICE_REVERB)])[0], n)];
}

const behind = () => whisper("I'm, behind you.", samples(LEN.behind), { speed: 100, pitch: 30, shifts: [[0, 0, 1], [-500, 0.035, 0.7], [300, 0.06, 0.35]] });
const dontlook = () => whisper("Don't look.", samples(LEN.dontlook), { speed: 125, pitch: 40, shifts: [[0, 0, 1], [-400, 0.025, 0.7], [400, 0.05, 0.4]] });

function death() {
  const n = samples(LEN.death);
  const scream = voiced(n, {
    f0: (t) => (620 + 420 * smoothstep(0, 0.15, t) - 300 * smoothstep(1.2, 2.1, t)) * (1 + 0.06 * Math.sin(2 * Math.PI * 9 * t)),
    formants: (t) => [[850 - 150 * smoothstep(0.8, 2, t), 4, 1], [1250 + 500 * smoothstep(0, 0.6, t), 5, 0.9], [2900, 6, 0.5]],
    drive: 5, breath: 0.7, seed: 31, detune: 1.013,
  });
  const hit = phasor(), nz = white(32), crash = new Biquad('lp', 1800);
  for (let i = 0; i < n; i++) {
    const t = i / RATE;
    const thump = sine(hit(80 - 40 * Math.min(1, t * 4))) * env(t, 0.003, 0.05, 0.3) * 0.9 + crash.run(nz()) * env(t, 0.002, 0.02, 0.35) * 0.6;
    scream[i] = scream[i] * env(t, 0.03, 1.35, 0.75) * 0.8 + thump;
  }
  return [fit(normalize([sox(scream, ['reverb', '50', '40', '70'])])[0], n)];
}

function bark() {
  const n = samples(LEN.bark);
  const woof = voiced(samples(0.24), {
    f0: (t) => 470 - 190 * smoothstep(0, 0.13, t),
    formants: () => [[520, 3, 1], [1350, 4, 0.6], [2600, 5, 0.2]],
    drive: 3, breath: 0.8, seed: 41, detune: 1.03,
  });
  for (let i = 0; i < woof.length; i++) woof[i] *= env(i / RATE, 0.006, 0.05, 0.17) * (1 + 0.35 * Math.sin(2 * Math.PI * 58 * i / RATE));
  const out = mixIn(new Float32Array(n), woof, samples(0.01));
  return [fit(normalize([sox(out, ['reverb', '30', '50', '40'])])[0], n)];
}

function horror() {
  const n = samples(LEN.horror), out = new Float32Array(n);
  const beat = LEN.horror / 16, eighth = beat / 2;
  // driving bass, a kick like a heartbeat, ticking, a dissonant pad and shrieks: all exactly periodic
  const bassLine = [26, 26, 27, 26, 26, 26, 29, 27];
  for (let k = 0; k < 32; k++) {
    const note = new Float32Array(samples(eighth * 1.2)), ph = phasor(), lp = new Biquad('lp', 600, 2);
    for (let i = 0; i < note.length; i++) {
      const t = i / RATE;
      lp.set(140 + 900 * Math.exp(-t * 18), 2);
      note[i] = lp.run(saw(ph(midi(bassLine[k % 8] + 12)))) * env(t, 0.004, 0.05, eighth);
    }
    mixWrap(out, note, samples(k * eighth), k % 8 === 0 ? 0.75 : 0.55);
  }
  for (let k = 0; k < 16; k++) {
    const kick = new Float32Array(samples(0.3)), ph = phasor();
    for (let i = 0; i < kick.length; i++) { const t = i / RATE; kick[i] = sine(ph(40 + 70 * Math.exp(-t * 30))) * env(t, 0.002, 0.04, 0.24); }
    mixWrap(out, kick, samples(k * beat), k % 2 ? 0.5 : 0.9);
    const tick = new Float32Array(samples(0.04)), nz = white(50 + k);
    for (let i = 0; i < tick.length; i++) tick[i] = nz() * env(i / RATE, 0.001, 0.005, 0.03);
    mixWrap(out, filter(tick, 'hp', 6500), samples(k * beat + eighth), 0.25);
  }
  const pad = [[50, 51, 57], [50, 51, 56], [50, 53, 57], [49, 51, 56]];
  pad.forEach((chord, bar) => {
    const len = beat * 4 + 0.6, s = new Float32Array(samples(len)), lp = new Biquad('lp', 1100, 0.9);
    const oscs = chord.flatMap((m) => [[phasor(), midi(m)], [phasor(0.5), midi(m) * 1.006]]);
    for (let i = 0; i < s.length; i++) {
      const t = i / RATE;
      let v = 0;
      for (const [ph, f] of oscs) v += saw(ph(f));
      s[i] = lp.run(v) * env(t, 0.6, beat * 4 - 0.9, 0.9) * (0.8 + 0.2 * Math.sin(2 * Math.PI * 6 * t));
    }
    mixWrap(out, s, samples(bar * beat * 4), 0.09);
  });
  for (const at of [4, 12]) {
    const shriek = new Float32Array(samples(0.9)), a = phasor(), b = phasor(), c = phasor();
    for (let i = 0; i < shriek.length; i++) {
      const t = i / RATE, f = 1760 * (1 - 0.06 * t);
      shriek[i] = (sine(a(f)) + sine(b(f * 1.059)) + 0.5 * sine(c(f * 1.5))) * env(t, 0.01, 0.05, 0.8);
    }
    mixWrap(out, shriek, samples(at * beat), 0.12);
  }
  for (let i = 0; i < n; i++) out[i] = tanh(1.3 * out[i]);
  return [normalize([loopSox(out, ['reverb', '30', '50', '50'])])[0]];
}

/** Index just past the last sample louder than a whisper of noise. */
function soundEnd(buf) {
  let i = buf.length;
  while (i > 0 && Math.abs(buf[i - 1]) < 0.01) i--;
  return i;
}

function prank() {
  const n = samples(LEN.prank), out = new Float32Array(n);
  const line = ['highpass', '350', 'lowpass', '3200', 'overdrive', '6'];
  const man = (w, pitch = 22, speed = 120) => speak(w, { voice: 'en+m3', speed, pitch, effects: line });
  const kid = (w, pitch = 85, speed = 170) => speak(w, { voice: 'en+f4', speed, pitch, effects: line });
  const click = new Float32Array(samples(0.03)), cn = white(61);
  for (let i = 0; i < click.length; i++) click[i] = cn() * (1 - i / click.length) * 0.3;
  // the call, each line a pause after the one before: the prankster gives up, then the line goes strange
  const script = [
    [0.3, click], [0.9, man('Hello. This is the principal speaking.')],
    [0.8, man('You are late for class. Very, very late.')],
    [0.9, man('We are all waiting for you. Down in the basement.')],
    [0.7, kid('Pfft. Ha ha ha.', 90, 150)],
    [0.2, man('Ha ha, just kidding! It is a prank call! Ha ha ha ha!', 70, 175)],
    [0.3, kid('Shh! Hang up, hang up! It can hear us!', 80, 185)],
    [0.4, click],
  ];
  let at = 0;
  for (const [gap, s] of script) { at += gap; mixIn(out, s, samples(at)); at += soundEnd(s) / RATE; }
  const hangUp = at, busyEnd = hangUp + 6.5;
  const tail = speak('I can still hear you.', { voice: 'en+whisper', speed: 95, pitch: 20, effects: [...line.slice(0, 4), 'pitch', '-300', ...VOICE_REVERB] });
  const tailAt = busyEnd + 0.8;
  if (tailAt + tail.length / RATE > LEN.prank) throw new Error(`prank runs to ${(tailAt + tail.length / RATE).toFixed(2)} s`);
  mixIn(out, tail, samples(tailAt), 1.3);
  // line hiss until the hang-up, then the busy signal
  const nz = white(62), hp = new Biquad('hp', 400), lp = new Biquad('lp', 3000), a = phasor(), b = phasor();
  for (let i = 0; i < n; i++) {
    const t = i / RATE;
    if (t > 0.3 && t < hangUp) out[i] += lp.run(hp.run(nz())) * 0.03;
    const bt = t - hangUp - 0.6;
    if (bt > 0 && t < busyEnd && bt % 1 < 0.5) out[i] += (sine(a(480)) + sine(b(620))) * 0.12 * env(bt % 1, 0.005, 0.47, 0.02);
  }
  return [fit(normalize([out])[0], n)];
}

function ambience() {
  const n = samples(LEN.ambience), fade = samples(3), take = n + fade;
  // beds of noise: the building's breath and a wind in the vents, folded into a seamless loop
  const nz = white(71), room = new Biquad('lp', 240), wind = new Biquad('bp', 420, 0.8), bed = new Float32Array(take);
  let brown = 0;
  for (let i = 0; i < take; i++) {
    const t = i / RATE;
    brown = brown * 0.997 + nz() * 0.06;
    const gust = 0.5 + 0.5 * Math.sin(2 * Math.PI * (3 / LEN.ambience) * t + 1.3 * Math.sin(2 * Math.PI * (7 / LEN.ambience) * t));
    bed[i] = room.run(brown) * 0.12 + wind.run(nz()) * 0.1 * gust * gust;
  }
  const loop = loopFold(bed, n, fade);
  // mains hum and a fluorescent tube, whole cycles in the loop's length
  const h1 = phasor(), h2 = phasor(), h3 = phasor(), tube = phasor();
  for (let i = 0; i < n; i++) {
    const t = i / RATE, wander = 0.8 + 0.2 * Math.sin(2 * Math.PI * (5 / LEN.ambience) * t);
    let buzz = 0;
    const ph = tube(100);
    for (let k = 1; k <= 12; k++) buzz += Math.sin(2 * Math.PI * k * ph) / k;
    loop[i] += (sine(h1(50)) * 0.02 + sine(h2(100)) * 0.012 + sine(h3(150)) * 0.006) * wander + buzz * 0.003;
  }
  // distant happenings, wrapped so the loop's end runs into its start
  const events = new Float32Array(n), r = (() => { let s = 9; return () => (s = (s * 16807) % 2147483647) / 2147483647; })();
  const knock = (g) => { const k = new Float32Array(samples(0.25)), ph = phasor(); for (let i = 0; i < k.length; i++) { const t = i / RATE; k[i] = sine(ph(95 - 40 * t)) * env(t, 0.002, 0.01, 0.2) * g; } return k; };
  const creak = (f, len) => {
    const c = new Float32Array(samples(len)), ph = phasor(), bp = new Biquad('bp', f * 3, 6), nzc = white(81);
    for (let i = 0; i < c.length; i++) {
      const t = i / RATE;
      const fr = f * (1 + 0.2 * Math.sin(2 * Math.PI * 0.7 * t)) * (1 + 0.02 * nzc());
      c[i] = bp.run(saw(ph(fr))) * env(t, len * 0.3, len * 0.2, len * 0.5);
    }
    return c;
  };
  const drip = () => { const d = new Float32Array(samples(0.12)), ph = phasor(); for (let i = 0; i < d.length; i++) { const t = i / RATE; d[i] = sine(ph(1300 - 4000 * t)) * env(t, 0.001, 0.005, 0.1); } return d; };
  const slam = () => { const s = new Float32Array(samples(0.8)), ph = phasor(), nzs = white(83), lp = new Biquad('lp', 400); for (let i = 0; i < s.length; i++) { const t = i / RATE; s[i] = (sine(ph(55 - 20 * t)) * 0.8 + lp.run(nzs()) * 1.5) * env(t, 0.003, 0.03, 0.7); } return s; };
  const groan = () => creak(38, 4);
  for (let at = 4; at < LEN.ambience; at += 9 + r() * 12) {
    const kind = Math.floor(r() * 6), s = samples(at);
    if (kind === 0) for (let k = 0; k < 3; k++) mixWrap(events, knock(0.5), s + samples(k * 0.38));
    else if (kind === 1) mixWrap(events, creak(160 + r() * 120, 1.6 + r()), s, 0.25);
    else if (kind === 2) for (let k = 0; k < 4; k++) mixWrap(events, drip(), s + samples(k * (0.9 + r() * 0.6)), 0.12);
    else if (kind === 3) mixWrap(events, slam(), s, 0.45);
    else if (kind === 4) mixWrap(events, groan(), s, 0.35);
    else for (let k = 0; k < 8; k++) mixWrap(events, knock(0.22), s + samples(k * 0.56));
  }
  const wet = loopSox(filter(events, 'lp', 2500), ['reverb', '85', '60', '100', '100', '30']);
  for (let i = 0; i < n; i++) loop[i] += wet[i] * 2.5;
  return normalize([loop], 0.5);
}

const RECORDINGS = { spotted, daze, ring, behind, dontlook, death, bark, horror, prank, ambience };
const ARGS = { daze: STEREO, ring: LONG, prank: LONG, ambience: LONG };

function main() {
  const only = process.argv.slice(2); // names given on the command line: remake just those
  fs.mkdirSync(OUT, { recursive: true });
  try {
    for (const [name, make] of Object.entries(RECORDINGS)) {
      if (only.length && !only.includes(name)) continue;
      const chs = make();
      if (chs[0].length !== samples(LEN[name])) throw new Error(`${name}: ${chs[0].length} samples, want ${samples(LEN[name])}`);
      encodeMp3(path.join(OUT, `${name}.mp3`), chs, ARGS[name] ?? SHORT);
      console.log(`sound ${name}: ${LEN[name]} s, ${chs.length} channel(s)`);
    }
  } finally {
    cleanup();
  }
}

main();
