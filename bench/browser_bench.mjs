// The real document in headless Chromium: render and put per pixel, the frame loop's own work, boot time, sizes,
// and the ratio to the native renderer measured in the same run.
import { execFileSync } from 'node:child_process';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { launch, open, ROOT, DOC } from '../tests/browser/page.mjs';

const NATIVE = join(ROOT, 'build', 'native', 'render_bench');
const WASM = join(ROOT, 'build', 'wasm', 'engine.wasm');
const BATCH = 40;
const ROUNDS = 7;
// Views: the title's start position, down the long hallway, the hard fog, and the hallway with the sweets acting,
// each with the native benchmark's scene of the same frame.
const SCENES = { title: [3.5, 15.5, 0, 'normal', 0], hallway: [4.5, 15.5, 0, 'normal', 0], fog: [3.5, 16.5, 0, 'hard', 0],
  nausea: [4.5, 15.5, 0, 'normal', 1] };
const NATIVE_SCENE = { title: 0, hallway: 1, fog: 3, nausea: 4 };

const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
const pct = (a, p) => [...a].sort((x, y) => x - y)[Math.min(a.length - 1, Math.floor((a.length * p) / 100))];

function nativeNsPerPx() {
  const out = execFileSync(NATIVE, ['--benchmark_filter=BM_Render/scene:[0134]/res:[01]$', '--benchmark_format=json',
    '--benchmark_min_time=0.3'], { encoding: 'utf8' });
  const map = {};
  for (const b of JSON.parse(out).benchmarks) map[b.name] = b.ns_per_px;
  return map;
}

const browser = await launch();
const { page } = await open(browser);
const figures = await page.evaluate(async ({ SCENES, BATCH, ROUNDS }) => {
  const res = {};
  const m = (v) => [...v].sort((p, q) => p - q)[v.length >> 1];
  // Milliseconds per call of fn, over a batch.
  const timed = (fn) => {
    const t = performance.now();
    for (let i = 0; i < BATCH; i++) fn();
    return (performance.now() - t) / BATCH;
  };
  // The frame loop's work per frame while a key is held for 3 s.
  const holding = async (code) => {
    __G.frameWork.fill(-1);
    window.dispatchEvent(new KeyboardEvent('keydown', { code }));
    await new Promise((r) => setTimeout(r, 3000));
    window.dispatchEvent(new KeyboardEvent('keyup', { code }));
    return Array.from(__G.frameWork).filter((v) => v >= 0);
  };
  // Renders a view in batches, at least six and until two in a row agree, with pauses between them: a view's own code
  // paths may still run unoptimized when it is first shown.
  const settle = async () => {
    let last = Infinity;
    for (let i = 0; i < 40; i++) {
      const t = timed(__G.render);
      if (i >= 5 && Math.abs(t - last) < 0.03 * t) return;
      last = t;
      await new Promise((r) => setTimeout(r, 25));
    }
  };
  __G.HOLD.on = true;
  // Warm up first, with pauses in which the browser's optimizing compiler can finish the engine's hot code.
  for (let i = 0; i < 40; i++) {
    for (let j = 0; j < 5; j++) __G.render();
    await new Promise((r) => setTimeout(r, 25));
  }
  for (const idx of [0, 1]) {
    __G.setRes(idx);
    const px = __G.RW * __G.RH;
    for (const [name, [x, y, a, diff, spoilK]] of Object.entries(SCENES)) {
      __G.applyDifficulty(diff);
      __G.reset();
      __G.state = 'play';
      __G.lightOn = true;
      __G.P.x = x; __G.P.y = y; __G.P.a = a;
      __G.spoilK = spoilK;
      __G.clock = 1.3;
      await settle();
      const render = [], put = [];
      for (let r = 0; r < ROUNDS; r++) {
        render.push(timed(__G.render));
        put.push(timed(__G.present));
      }
      res[`${name}@${__G.RW}x${__G.RH}`] = { renderMs: m(render), putMs: m(put), px };
    }
  }
  // Where a frame's time goes, held still in play: the engine's step (the world's update and the render, with the
  // shell's HUD and sound calls it makes), the render alone, and the present.
  const parts = {};
  for (const idx of [0, 1]) {
    __G.applyDifficulty('normal');
    __G.reset();
    __G.setRes(idx);
    __G.state = 'play';
    __G.lightOn = true;
    const step = [], render = [], put = [];
    for (let r = 0; r < ROUNDS; r++) {
      __G.reset();
      __G.state = 'play';
      __G.lightOn = true;
      step.push(timed(() => __G.step(1 / 60)));
      render.push(timed(__G.render));
      put.push(timed(__G.present));
    }
    parts[`${__G.RW}x${__G.RH}`] = { step: m(step) - m(put), render: m(render) - m(put), put: m(put) };
  }
  // The real frame loop in play (update, render and HUD) at 640 x 360 and 480 x 270, walking down the hallway; the
  // automatic graphics setting is held off so that each size is measured at its own.
  // A player's clicks through the menus start the sound well before a run, so here a key starts it and the
  // recordings finish decoding before any walk is timed.
  window.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyZ' }));
  window.dispatchEvent(new KeyboardEvent('keyup', { code: 'KeyZ' }));
  for (let i = 0; i < 100 && !__G.audio.decoded.includes('ambience'); i++) await new Promise((r) => setTimeout(r, 100));
  const work = {};
  __G.resAuto = false;
  for (const idx of [0, 1]) {
    __G.applyDifficulty('normal');
    __G.reset();
    __G.setRes(idx);
    __G.state = 'play';
    __G.lightOn = true;
    __G.HOLD.on = false;
    work[`${__G.RW}x${__G.RH}`] = await holding('KeyW');
  }
  // The same loop on the moon at 640 x 360, turning on the spot (walking might meet a cube and crash).
  __G.reset();
  __G.setRes(0);
  __G.state = 'play';
  __G.inRun = true;
  __G.enterFarlands();
  work[`${__G.RW}x${__G.RH} on the moon`] = await holding('ArrowRight');
  __G.reset();
  // The world tick on hard with the stalker planning, timed 20 ticks at a time: the page's clock is too coarse
  // for one.
  __G.HOLD.on = true;
  __G.applyDifficulty('hard');
  __G.reset();
  __G.state = 'play';
  const ticks = [];
  const ents = __G.ents;
  for (let b = 0; b < 300; b++) {
    __G.P.a += (Math.random() - 0.5) * 3;
    for (const e of ents) e.blind = Math.min(e.blind, 0);
    const t = performance.now();
    for (let i = 0; i < 20; i++) __G.worldTick(1 / 60);
    ticks.push((performance.now() - t) / 20);
    if (__G.state !== 'play') { __G.reset(); __G.state = 'play'; }
  }
  return { res, parts, work, ticks };
}, { SCENES, BATCH, ROUNDS });

const boots = [];
for (let i = 0; i < 5; i++) {
  const { page: p } = await open(browser);
  await p.waitForFunction(() => __G.bootMs !== null);
  boots.push(await p.evaluate(() => __G.bootMs));
  await p.close();
}
await browser.close();

const native = nativeNsPerPx();
console.log('view@size            render ns/px  (render+put ms, put ms)   native ns/px   wasm/native');
const ratios = [];
for (const [key, f] of Object.entries(figures.res)) {
  const [name, size] = key.split('@');
  const nsPx = ((f.renderMs - f.putMs) * 1e6) / f.px;
  const nat = native[`BM_Render/scene:${NATIVE_SCENE[name]}/res:${size === '640x360' ? 0 : 1}`];
  console.log(`${key.padEnd(20)} ${nsPx.toFixed(2).padStart(10)}   (${f.renderMs.toFixed(3)}, ${f.putMs.toFixed(3)})`.padEnd(58) +
    `${nat.toFixed(2).padStart(10)}   ${(nsPx / nat).toFixed(2).padStart(8)}`);
  ratios.push(nsPx / nat);
}
console.log(`WebAssembly / native over these frames: median ${median(ratios).toFixed(2)}`);
for (const [size, p] of Object.entries(figures.parts))
  console.log(`held frame at ${size}: engine step ${p.step.toFixed(3)} ms (render ${p.render.toFixed(3)} ms, the ` +
    `world and the shell's calls ${(p.step - p.render).toFixed(3)} ms), present ${p.put.toFixed(3)} ms`);
for (const [size, w] of Object.entries(figures.work))
  console.log(`frame loop work in play at ${size} over ${w.length} frames: p50 ${pct(w, 50).toFixed(2)} ms, p95 ${pct(w, 95).toFixed(2)} ms`);
console.log(`world tick on hard in the page, per tick over ${figures.ticks.length} batches of 20: p50 ${(pct(figures.ticks, 50) * 1000).toFixed(0)} us, p95 ${(pct(figures.ticks, 95) * 1000).toFixed(0)} us`);
console.log(`boot to first drawn frame: median ${median(boots).toFixed(1)} ms (${boots.map((b) => b.toFixed(0)).join(', ')})`);
console.log(`engine.wasm ${statSync(WASM).size} bytes; game.html ${statSync(DOC).size} bytes`);
