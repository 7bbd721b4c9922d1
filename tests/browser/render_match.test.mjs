// The WebAssembly engine in Chromium draws the same frame as the native engine, byte for byte, for the views that
// exercise every part of the renderer: walls and rows, the hard fog, billboards, and the nausea pass.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ROOT, useBrowser, withPage } from './page.mjs';

const DUMP = join(ROOT, 'build', 'native', 'frame_dump');
const WIN = { width: 1280, height: 720 };
const PLAIN = { difficulty: 'normal', res: 0, x: 4.5, y: 15.5, a: 0, pitch: 0, lightOn: true, spoilK: 0, xrayT: 0, clock: 0,
  ents: [], rusts: [] };
// Each view at 640 x 360 and 384 x 216; the turns are off the axes so that rays meet walls at every angle, and
// the fog's view looks up.
const VIEWS = {
  hallway: { x: 4.5, y: 15.5, a: 0.05 },
  'hard fog': { difficulty: 'hard', x: 3.5, y: 16.5, a: -0.3, pitch: 0.12 },
  billboards: { x: 4.5, y: 15.5, a: 0.02, xrayT: 0, ents: [[7.2, 15.4], [9.5, 15.6], [12.5, 15.2]],
    rusts: [[5.6, 15.3], [6.4, 15.7], [8.1, 15.5], [10.2, 15.4]] },
  'x-ray': { x: 10.5, y: 15.5, a: -Math.PI / 2 + 0.1, xrayT: 5, ents: [[10.5, 12.5]], rusts: [[10.8, 13.5]] },
  nausea: { x: 4.5, y: 15.5, a: 0.4, spoilK: 1, clock: 1.3 },
};
const SIZES = [0, 2];

const browser = useBrowser();

// The page's baked sprites in the dump tool's format: name length, name, width, height, the words.
function spriteFile(sprites) {
  const parts = [];
  for (const [name, { w, h, data }] of Object.entries(sprites)) {
    const head = Buffer.alloc(4 + name.length + 8);
    head.writeInt32LE(name.length, 0);
    head.write(name, 4, 'latin1');
    head.writeInt32LE(w, 4 + name.length);
    head.writeInt32LE(h, 8 + name.length);
    parts.push(head, Buffer.from(data, 'base64'));
  }
  const file = join(mkdtempSync(join(tmpdir(), 'dm-match-')), 'sprites.bin');
  writeFileSync(file, Buffer.concat(parts));
  return file;
}

// Bytes leave the page as base64: a plain array of a megabyte's numbers is slow to pass.
const BASE64 = `(u8) => {
  let s = '';
  for (let i = 0; i < u8.length; i += 0x8000) s += String.fromCharCode.apply(null, u8.subarray(i, i + 0x8000));
  return btoa(s);
}`;

test('the page draws each view exactly as the native engine does', async () => {
  await withPage(browser.browser, async (page) => {
    await page.waitForFunction(() => Object.keys(__G.SPR).length >= 13, null, { timeout: 20000 });
    await page.evaluate(`window.b64 = ${BASE64}; __G.HOLD.on = true;`);
    const sprites = await page.evaluate(() => Object.fromEntries(Object.entries(__G.SPR).map(([k, s]) =>
      [k, { w: s.w, h: s.h, data: b64(new Uint8Array(s.data.buffer, s.data.byteOffset, s.data.byteLength)) }])));
    const file = spriteFile(sprites);
    for (const [name, view] of Object.entries(VIEWS))
      for (const res of SIZES) {
        const scene = { ...PLAIN, ...view, res };
        const frame = await page.evaluate((s) => {
          __G.applyDifficulty(s.difficulty);
          __G.reset();
          __G.setRes(s.res);
          __G.state = 'play';
          Object.assign(__G.P, { x: s.x, y: s.y, a: s.a, pitch: s.pitch });
          Object.assign(__G, { lightOn: s.lightOn, spoilK: s.spoilK, xrayT: s.xrayT, clock: s.clock });
          s.ents.forEach(([x, y], i) => Object.assign(__G.ents[i], { x, y }));
          s.rusts.forEach(([x, y], i) => Object.assign(__G.rusts[i], { x, y }));
          for (const it of __G.items) it.taken = true;
          __G.render();
          return { rw: __G.RW, rh: __G.RH, data: b64(new Uint8Array(__G.FB.buffer, __G.FB.byteOffset, __G.FB.byteLength)) };
        }, scene);
        const native = execFileSync(DUMP, [String(WIN.width), String(WIN.height), JSON.stringify(scene), file],
          { maxBuffer: 1 << 24 });
        const label = `${name} at ${frame.rw}x${frame.rh}`;
        const paged = Buffer.from(frame.data, 'base64');
        assert.equal(native.length, frame.rw * frame.rh * 4, label);
        assert.equal(paged.length, native.length, label);
        let first = -1, count = 0;
        for (let i = 0; i < native.length; i += 4)
          if (native.readUInt32LE(i) !== paged.readUInt32LE(i)) {
            if (first < 0) first = i / 4;
            count++;
          }
        assert.equal(count, 0, `${label}: ${count} pixels differ, the first at (${first % frame.rw}, ${Math.floor(first / frame.rw)})`);
        // The frame shows something: the views are lit and in front of walls.
        let lit = 0;
        for (let i = 0; i < native.length; i += 4) lit += native[i] + native[i + 1] + native[i + 2] > 30;
        assert.ok(lit > native.length / 16, `${label} is mostly dark`);
      }
  }, WIN);
});
