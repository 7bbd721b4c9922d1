// The sound's cost to the page in headless Chromium: boot to the first frame with and without the recordings in
// the document, the longest frame while the recordings decode after the first gesture, and the frame work in play
// with the sound running.
import { readFileSync, writeFileSync, mkdtempSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, open, startRun, DOC } from '../tests/browser/page.mjs';

const BOOTS = 5;
const GESTURES = 3;
const WATCH_MS = 5000;
const PLAY_MS = 3000;

const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
const pct = (a, p) => [...a].sort((x, y) => x - y)[Math.min(a.length - 1, Math.floor((a.length * p) / 100))];

// The document without its recordings, for the boot comparison.
function docWithoutRecordings() {
  const html = readFileSync(DOC, 'utf8').replace(/<script type="application\/octet-stream" id="asset-[^"]*" data-mime="audio\/mpeg">[^<]*<\/script>/g, '');
  const file = join(mkdtempSync(join(tmpdir(), 'dm-')), 'silent.html');
  writeFileSync(file, html);
  return file;
}

async function bootMs(browser, file) {
  const times = [];
  for (let i = 0; i < BOOTS; i++) {
    const { page } = await open(browser, { file });
    await page.waitForFunction(() => __G.bootMs !== null);
    times.push(await page.evaluate(() => __G.bootMs));
    await page.close();
  }
  return times;
}

// Watches every display frame and the page's long tasks from the first gesture on, for WATCH_MS and until all ten
// are decoded; with withheld, decoding never finishes, which gives the same page's frames without it to compare.
async function firstGesture(browser, withheld) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  if (withheld) await context.addInitScript(() => { BaseAudioContext.prototype.decodeAudioData = () => new Promise(() => {}); });
  const { page } = await open(context);
  await page.evaluate(() => {
    window.__watch = { gaps: [], long: [], last: 0, t0: 0, decodedAt: null };
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) if (__watch.t0 && e.startTime >= __watch.t0) __watch.long.push(e.duration);
    }).observe({ type: 'longtask', buffered: false });
    const tick = (now) => {
      const w = __watch;
      if (w.t0 && w.last) w.gaps.push(now - w.last);
      w.last = now;
      if (w.t0 && !w.decodedAt && Object.keys(__G.SND).length === 10) w.decodedAt = performance.now() - w.t0;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    window.addEventListener('pointerdown', () => {
      __watch.t0 = performance.now();
      __G.frameWork.fill(-1);
    }, { capture: true, once: true });
  });
  await page.click('#lgGuest');
  await page.waitForTimeout(WATCH_MS);
  if (!withheld) await page.waitForFunction(() => __watch.decodedAt !== null, null, { timeout: 20000 });
  const r = await page.evaluate(() => ({
    gaps: __watch.gaps, long: __watch.long, decodedAt: __watch.decodedAt,
    work: Array.from(__G.frameWork).filter((v) => v >= 0),
  }));
  await context.close();
  return r;
}

// Frame work walking in play with the ambience, the hum's oscillators and the entities' sounds running.
async function playWork(browser) {
  const { page } = await open(browser);
  await startRun(page);
  await page.waitForFunction(() => Object.keys(__G.SND).length === 10);
  await page.evaluate(() => __G.frameWork.fill(-1));
  await page.keyboard.down('KeyW');
  await page.waitForTimeout(PLAY_MS);
  await page.keyboard.up('KeyW');
  const r = await page.evaluate(() => ({
    work: Array.from(__G.frameWork).filter((v) => v >= 0), ambience: __G.audio.ambience, ctx: __G.audioCtx.state,
    sounds: __G.LOG.length,
  }));
  await page.close();
  return r;
}

const browser = await launch();
const withRec = await bootMs(browser, DOC);
const without = await bootMs(browser, docWithoutRecordings());
const gestures = [];
for (let i = 0; i < GESTURES; i++) gestures.push([await firstGesture(browser, false), await firstGesture(browser, true)]);
const play = await playWork(browser);
await browser.close();

const f = (v) => v.toFixed(1);
console.log(`boot to first drawn frame, median of ${BOOTS}: with the recordings ${f(median(withRec))} ms ` +
  `(${withRec.map((b) => b.toFixed(0)).join(', ')}), without ${f(median(without))} ms (${without.map((b) => b.toFixed(0)).join(', ')})`);
const watched = (g) => `longest frame ${f(Math.max(...g.gaps))} ms (p50 ${f(pct(g.gaps, 50))} ms over ${g.gaps.length} frames), ` +
  `longest frame work ${f(Math.max(...g.work))} ms, ${g.long.length} long tasks, longest ${f(Math.max(0, ...g.long))} ms`;
console.log(`load average at the end: ${loadavg().map((v) => v.toFixed(2)).join(' ')} on ${cpus().length} cores`);
for (const [i, [g, still]] of gestures.entries()) {
  console.log(`first gesture #${i + 1}, the first ${WATCH_MS / 1000} s: decoding (all ten after ${f(g.decodedAt)} ms): ${watched(g)}`);
  console.log(`                  the same without decoding: ${watched(still)}`);
}
console.log(`frame work walking in play with the sound running (${play.ambience}, graph ${play.ctx}) over ${play.work.length} frames: ` +
  `p50 ${play.work.length ? pct(play.work, 50).toFixed(2) : '-'} ms, p95 ${play.work.length ? pct(play.work, 95).toFixed(2) : '-'} ms, ` +
  `max ${f(Math.max(...play.work))} ms`);
