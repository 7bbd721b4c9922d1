// The document boots from a file in Chromium and shows the school, at every resolution, through the real frame path.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, open, DOC, docWithPayload } from './page.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

test('the version marker is where the launcher looks, from one source', () => {
  const bytes = readFileSync(DOC);
  const version = readFileSync(join(DOC, '..', '..', 'VERSION'), 'utf8').trim();
  const at = bytes.indexOf(`const VERSION = '${version}'`);
  assert.ok(at >= 0 && at < 400000, `marker at ${at}`);
  assert.equal(bytes.indexOf("const VERSION = '"), at, 'the first declaration is the real one');
  assert.ok(bytes.length < 3 * 1024 * 1024, `document is ${bytes.length} bytes`);
});

test('boot ends on the title with the view turning and the school drawn', async () => {
  const { page, errors } = await open(browser);
  try {
    const s = await page.evaluate(() => ({
      ready: __G.ready, err: __G.bootError, state: __G.state, version: __G.VERSION, ver: document.getElementById('ver').textContent,
      diff: __G.diffName, map: __G.mapName, RW: __G.RW, RH: __G.RH, resIdx: __G.resIdx, a0: __G.P.a,
    }));
    assert.equal(s.err, undefined);
    assert.deepEqual(
      { ready: s.ready, state: s.state, version: s.version, ver: s.ver, diff: s.diff, map: s.map, RW: s.RW, RH: s.RH, resIdx: s.resIdx },
      { ready: true, state: 'title', version: 'v4.1.0', ver: 'v4.1.0', diff: 'normal', map: 'normal', RW: 480, RH: 270, resIdx: 1 },
    );
    await page.waitForTimeout(600);
    const a1 = await page.evaluate(() => __G.P.a);
    assert.ok(a1 > s.a0, `the view turns behind the menu: ${s.a0} -> ${a1}`);
    const view = await page.evaluate(() => {
      const c = document.getElementById('view');
      const st = getComputedStyle(c);
      return { w: c.width, h: c.height, fit: st.objectFit, rendering: st.imageRendering };
    });
    assert.deepEqual(view, { w: 480, h: 270, fit: 'contain', rendering: 'pixelated' });
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('every resolution shows the school, and the canvas holds exactly the engine frame', async () => {
  const { page, errors } = await open(browser);
  try {
    for (const [idx, w, h] of [[0, 640, 360], [1, 480, 270], [2, 384, 216], [3, 320, 180]]) {
      const r = await page.evaluate((i) => {
        __G.HOLD.on = true;
        __G.setRes(i);
        __G.render();
        const c = document.getElementById('view');
        const px = new Uint32Array(c.getContext('2d').getImageData(0, 0, c.width, c.height).data.buffer);
        const fb = __G.FB;
        let same = px.length === fb.length, lit = 0;
        const colours = new Set();
        for (let k = 0; k < px.length; k++) {
          if (px[k] !== fb[k]) same = false;
          if ((px[k] & 0xffffff) > 0x030303) lit++;
          colours.add(px[k]);
        }
        return { w: c.width, h: c.height, RW: __G.RW, RH: __G.RH, same, lit: lit / px.length, colours: colours.size };
      }, idx);
      assert.equal(r.w, w);
      assert.equal(r.h, h);
      assert.equal(r.RW, w);
      assert.equal(r.RH, h);
      assert.ok(r.same, 'the canvas shows the frame buffer unchanged');
      assert.ok(r.lit > 0.6, `most of the view is lit (${r.lit})`);
      assert.ok(r.colours > 20, `textured, not flat (${r.colours} colours)`);
    }
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('HOLD stops the loop and releasing it resumes it', async () => {
  const { page } = await open(browser);
  try {
    const a = await page.evaluate(async () => {
      const wait = (ms) => new Promise((r) => setTimeout(r, ms));
      __G.HOLD.on = true;
      await wait(50);
      const held = __G.P.a;
      await wait(400);
      const still = __G.P.a;
      __G.HOLD.on = false;
      await wait(120);
      return { held, still, after: __G.P.a };
    });
    assert.equal(a.still, a.held, 'nothing moves while held');
    assert.ok(a.after > a.held, 'the view turns again once released');
  } finally {
    await page.close();
  }
});

test('the handle reads and writes the engine', async () => {
  const { page } = await open(browser);
  try {
    const r = await page.evaluate(() => {
      __G.HOLD.on = true;
      __G.state = 'play';
      __G.P.x = 10.5;
      __G.got = 3;
      const field = __G.bfs('HID', 15 * __G.MW + 3, false);
      const start = field[15 * 41 + 3], next = field[15 * 41 + 4];
      const hardOk = __G.applyDifficulty('hard');
      return {
        state: __G.state, x: __G.P.x, got: __G.got, start, next,
        hardOk, MW: __G.MW, doors: __G.doors.length, rusts: __G.rusts.length, speed: __G.ents[2].chaseSp,
        first: (() => { const s = __G.seed; __G.seed = 20261009; const v = __G.rnd(); __G.seed = s; return v; })(),
      };
    });
    assert.deepEqual(r, {
      state: 'play', x: 10.5, got: 3, start: 0, next: 1, hardOk: true, MW: 63, doors: 24, rusts: 6, speed: 10.0625,
      first: 0.4392819842323661,
    });
  } finally {
    await page.close();
  }
});

test('a document whose engine cannot start reports a failed boot instead of hanging', async () => {
  const file = docWithPayload('engine-wasm', 'not a module', 'broken.html');
  const { page } = await open(browser, { file });
  try {
    const r = await page.evaluate(() => ({ ready: __G.ready, err: __G.bootError }));
    assert.equal(r.ready, false);
    assert.match(r.err, /CompileError|WebAssembly/);
  } finally {
    await page.close();
  }
});
