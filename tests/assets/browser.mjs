// Decodes the generated pictures and recordings the way the game does, in Debian's Chromium.
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';

export const ASSETS = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../game/assets');
export const OUT = path.join(ASSETS, 'out');
const CHROMIUM_ARGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];

/** Starts a headless Chromium with one blank page; call close() when done. */
export async function openBrowser() {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
  const page = await browser.newPage();
  return {
    /** A picture file decoded through an <img> into a canvas: { w, h, rgba: Buffer }. */
    async image(file) {
      const mime = file.endsWith('.jpg') ? 'image/jpeg' : 'image/png';
      const b64 = fs.readFileSync(file).toString('base64');
      const r = await page.evaluate(async ({ b64, mime }) => {
        const img = new Image();
        img.src = `data:${mime};base64,${b64}`;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = img.naturalWidth; c.height = img.naturalHeight;
        const g = c.getContext('2d', { willReadFrequently: true });
        g.drawImage(img, 0, 0);
        const d = g.getImageData(0, 0, c.width, c.height).data;
        let s = '';
        for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode(...d.subarray(i, i + 0x8000));
        return { w: c.width, h: c.height, rgba: btoa(s) };
      }, { b64, mime });
      return { w: r.w, h: r.h, rgba: Buffer.from(r.rgba, 'base64') };
    },
    /**
     * A recording decoded by decodeAudioData at 44.1 kHz: its length, channels, loudness,
     * and how smoothly its last samples run into its first (for loops).
     */
    async audio(file) {
      const b64 = fs.readFileSync(file).toString('base64');
      return page.evaluate(async (b64) => {
        const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
        const ctx = new OfflineAudioContext(1, 1, 44100);
        const buf = await ctx.decodeAudioData(bytes.buffer);
        const x = buf.getChannelData(0), n = x.length;
        let sq = 0;
        const steps = new Float32Array(n - 1);
        for (let i = 0; i < n; i++) { sq += x[i] * x[i]; if (i) steps[i - 1] = Math.abs(x[i] - x[i - 1]); }
        steps.sort();
        const rms = (a, b) => { let s = 0; for (let i = a; i < b; i++) s += x[i] * x[i]; return Math.sqrt(s / (b - a)); };
        const w = Math.round(0.5 * 44100); // half a second each side: a beat or a fade shows, a downbeat alone does not
        return {
          duration: buf.duration, channels: buf.numberOfChannels, rate: buf.sampleRate, rms: Math.sqrt(sq / n),
          seamStep: Math.abs(x[0] - x[n - 1]), bigStep: steps[Math.floor(steps.length * 0.999)],
          headRms: rms(0, w), tailRms: rms(n - w, n),
        };
      }, b64);
    },
    close: () => browser.close(),
  };
}
