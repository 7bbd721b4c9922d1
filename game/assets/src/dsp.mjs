// Sound-making helpers for the recordings: oscillators, filters, loops, WAV files, and sox, espeak-ng and lame.
import fs from 'node:fs';
import path from 'node:path';
import os from 'node:os';
import { execFileSync } from 'node:child_process';

export const RATE = 44100;
const TMP = fs.mkdtempSync(path.join(os.tmpdir(), 'drevmoor-snd-'));
let tmpCount = 0;

const tmp = (ext = 'wav') => path.join(TMP, `t${tmpCount++}.${ext}`);
export const cleanup = () => fs.rmSync(TMP, { recursive: true, force: true });
export const samples = (sec) => Math.round(sec * RATE);

/** Seeded white noise in -1..1. */
export function white(seed) {
  let s = seed >>> 0 || 1;
  return () => {
    s ^= s << 13; s ^= s >>> 17; s ^= s << 5; s >>>= 0;
    return (s / 2147483648) - 1;
  };
}

/** An RBJ biquad: 'lp', 'hp' or 'bp' (0 dB peak), retunable per sample. */
export class Biquad {
  constructor(type, f, q = 0.707) { this.type = type; this.x1 = this.x2 = this.y1 = this.y2 = 0; this.set(f, q); }
  set(f, q = this.q) {
    this.q = q;
    const w = (2 * Math.PI * Math.min(f, RATE * 0.45)) / RATE, c = Math.cos(w), a = Math.sin(w) / (2 * q);
    let b0, b1, b2;
    if (this.type === 'lp') { b0 = (1 - c) / 2; b1 = 1 - c; b2 = b0; }
    else if (this.type === 'hp') { b0 = (1 + c) / 2; b1 = -(1 + c); b2 = b0; }
    else { b0 = a; b1 = 0; b2 = -a; }
    const a0 = 1 + a;
    this.b0 = b0 / a0; this.b1 = b1 / a0; this.b2 = b2 / a0; this.a1 = (-2 * c) / a0; this.a2 = (1 - a) / a0;
    return this;
  }
  run(x) {
    const y = this.b0 * x + this.b1 * this.x1 + this.b2 * this.x2 - this.a1 * this.y1 - this.a2 * this.y2;
    this.x2 = this.x1; this.x1 = x; this.y2 = this.y1; this.y1 = y;
    return y;
  }
}

/** Runs a whole buffer through a filter in place. */
export function filter(buf, type, f, q) {
  const b = new Biquad(type, f, q);
  for (let i = 0; i < buf.length; i++) buf[i] = b.run(buf[i]);
  return buf;
}

/** A phase accumulator: call with a frequency each sample, returns the phase in 0..1. */
export function phasor(start = 0) {
  let ph = start;
  return (f) => { ph += f / RATE; ph -= Math.floor(ph); return ph; };
}

export const sine = (ph) => Math.sin(2 * Math.PI * ph);
export const saw = (ph) => 2 * ph - 1;
export const square = (ph, duty = 0.5) => (ph < duty ? 1 : -1);

/** Linear attack, hold and exponential-ish release over t seconds. */
export function env(t, attack, hold, release) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  if (t < attack + hold) return 1;
  const r = (t - attack - hold) / release;
  return r >= 1 ? 0 : (1 - r) * (1 - r);
}

export const smoothstep = (a, b, x) => { const t = Math.min(1, Math.max(0, (x - a) / (b - a))); return t * t * (3 - 2 * t); };

/** Adds src into dst starting at sample `at`, scaled by gain. */
export function mixIn(dst, src, at = 0, gain = 1) {
  for (let i = 0; i < src.length && at + i < dst.length; i++) if (at + i >= 0) dst[at + i] += src[i] * gain;
  return dst;
}

/** Scales a set of channels so that the loudest sample sits at `peak`. */
export function normalize(chs, peak = 0.89) {
  let m = 1e-9;
  for (const c of chs) for (const v of c) m = Math.max(m, Math.abs(v));
  for (const c of chs) for (let i = 0; i < c.length; i++) c[i] *= peak / m;
  return chs;
}

/**
 * Folds a take of n + fade samples into a seamless loop of n samples: the tail is crossfaded
 * (equal power) over the head, so the last sample runs straight into the first.
 */
export function loopFold(take, n, fade) {
  const out = take.slice(0, n);
  for (let i = 0; i < fade; i++) {
    const t = i / fade;
    out[i] = take[i] * Math.sin(t * Math.PI / 2) + take[n + i] * Math.cos(t * Math.PI / 2);
  }
  return out;
}

/** Exactly n samples: cut, or padded with silence, with a short fade at a cut so nothing clicks. */
export function fit(buf, n) {
  const out = new Float32Array(n);
  out.set(buf.subarray(0, n));
  if (buf.length > n) {
    const f = Math.min(n, samples(0.03));
    for (let i = 0; i < f; i++) out[n - 1 - i] *= i / f;
  }
  return out;
}

// ---------------------------------------------------------------- files and tools

function writeWav(file, chs) {
  const n = chs[0].length, nc = chs.length, data = Buffer.alloc(n * nc * 2);
  for (let i = 0; i < n; i++) for (let c = 0; c < nc; c++) {
    data.writeInt16LE(Math.round(Math.max(-1, Math.min(1, chs[c][i])) * 32767), (i * nc + c) * 2);
  }
  const h = Buffer.alloc(44);
  h.write('RIFF', 0); h.writeUInt32LE(36 + data.length, 4); h.write('WAVE', 8); h.write('fmt ', 12);
  h.writeUInt32LE(16, 16); h.writeUInt16LE(1, 20); h.writeUInt16LE(nc, 22); h.writeUInt32LE(RATE, 24);
  h.writeUInt32LE(RATE * nc * 2, 28); h.writeUInt16LE(nc * 2, 32); h.writeUInt16LE(16, 34);
  h.write('data', 36); h.writeUInt32LE(data.length, 40);
  fs.writeFileSync(file, Buffer.concat([h, data]));
  return file;
}

/** Reads 16-bit PCM WAV channels (as written by sox with -b 16). */
function readWav(file) {
  const b = fs.readFileSync(file);
  let o = 12, nc = 1, data = null;
  while (o < b.length) {
    const id = b.toString('ascii', o, o + 4), len = b.readUInt32LE(o + 4);
    if (id === 'fmt ') nc = b.readUInt16LE(o + 10);
    if (id === 'data') data = b.subarray(o + 8, o + 8 + len);
    o += 8 + len + (len & 1);
  }
  const n = data.length / 2 / nc, chs = Array.from({ length: nc }, () => new Float32Array(n));
  for (let i = 0; i < n; i++) for (let c = 0; c < nc; c++) chs[c][i] = data.readInt16LE((i * nc + c) * 2) / 32768;
  return chs;
}

/** Runs a mono buffer through sox effects (reverb, pitch, ...) and returns the result, mono, at RATE, 10 dB down for headroom. */
export function sox(buf, effects) {
  const a = writeWav(tmp(), [buf]), b = tmp();
  execFileSync('sox', [a, '-D', '-b', '16', '-r', String(RATE), b, 'gain', '-10', ...effects, 'channels', '1']);
  return readWav(b)[0];
}

/** Speech from espeak-ng, at RATE, with optional sox effects after it. */
export function speak(textToSay, { voice = 'en', speed = 150, pitch = 50, effects = [] } = {}) {
  const a = tmp(), b = tmp();
  execFileSync('espeak-ng', ['-v', voice, '-s', String(speed), '-p', String(pitch), '-w', a, textToSay]);
  execFileSync('sox', [a, '-D', '-b', '16', '-r', String(RATE), b, 'gain', '-6', ...effects]);
  return readWav(b)[0];
}

/** Encodes channels to MP3 (MPEG-1 layer III, 44.1 kHz) with lame; VBR or ABR so decoders trim the padding. */
export function encodeMp3(file, chs, lameArgs) {
  const wav = writeWav(tmp(), chs);
  execFileSync('lame', ['--quiet', '--noreplaygain', '-m', chs.length > 1 ? 'j' : 'm', ...lameArgs, wav, file]);
}
