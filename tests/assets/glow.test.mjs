// Glowing sprites baked at light level 0: exactly their bright parts stay lit, as their masks say, where the face is.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openBrowser, OUT, ASSETS } from './browser.mjs';

const MASKS = path.join(ASSETS, 'src/glow');
const BANDS = [0, 23, 65, 119, 182, 255];
// name, glow threshold, least separate lit parts, lit rows lie in [top, bottom) as shares of the height,
// most lit pixels as a share of the opaque ones, and where the lit parts centre (share of height) if it matters
const GLOWING = [
  ['entA', 560, 2, 0, 0.2, 0.03, null],       // two eyes in the skull
  ['entC', 480, 1, 0, 0.3, 0.15, null],       // the eye on the screen of its head
  ['rust', 540, 2, 0, 1, 0.1, null],          // two glints
  ['smiler', 600, 3, 0, 0.15, 0.1, 0.075],    // eyes and grin, on the face row
  ['smiler2', 560, 2, 0, 0.15, 0.05, 0.075],  // eyes, on the face row
];

/** The band nearest to min(255, v), ties to the lower one. */
function post(v) {
  const c = Math.min(255, v);
  let best = 0;
  for (const b of BANDS) if (Math.abs(b - c) < Math.abs(best - c)) best = b;
  return best;
}

/** One pixel baked at light level 0 (factor 0, or 1 when it glows), as the game's packed word. */
function bakeLevel0(r, g, b, a, glowSum) {
  if (a < 128) return 0;
  const f = glowSum && r + g + b > glowSum ? 1 : 0;
  let red = post(Math.trunc(Math.min(511, r * f)));
  const green = Math.trunc(post(Math.trunc(Math.min(511, g * f))) * 0.95);
  const blue = Math.trunc(post(Math.trunc(Math.min(511, b * f))) * 0.84);
  if (!red && !green && !blue) red = 1;
  return (0xff000000 | (blue << 16) | (green << 8) | red) >>> 0;
}

/** Counts 8-connected parts of a set of pixels. */
function parts(lit, w, h) {
  const seen = new Uint8Array(w * h);
  let count = 0;
  for (let i = 0; i < w * h; i++) {
    if (!lit[i] || seen[i]) continue;
    count++;
    const stack = [i];
    seen[i] = 1;
    while (stack.length) {
      const j = stack.pop(), x = j % w, y = (j - x) / w;
      for (let dy = -1; dy <= 1; dy++) for (let dx = -1; dx <= 1; dx++) {
        const xx = x + dx, yy = y + dy, k = yy * w + xx;
        if (xx >= 0 && yy >= 0 && xx < w && yy < h && lit[k] && !seen[k]) { seen[k] = 1; stack.push(k); }
      }
    }
  }
  return count;
}

let browser;
before(async () => { browser = await openBrowser(); });
after(async () => { await browser?.close(); });

for (const [name, threshold, minParts, top, bottom, maxShare, faceAt] of GLOWING) {
  test(`${name}: at light level 0 only its bright parts stay lit (threshold ${threshold})`, async () => {
    const { w, h, rgba } = await browser.image(path.join(OUT, `${name}.png`));
    const mask = fs.readFileSync(path.join(MASKS, `${name}.txt`), 'utf8').trimEnd().split('\n');
    assert.equal(mask.length, h, 'mask rows');
    const lit = new Uint8Array(w * h);
    let opaque = 0, litCount = 0, rowSum = 0, minRow = h, maxRow = -1;
    const wrong = [];
    for (let y = 0; y < h; y++) {
      assert.equal(mask[y].length, w, `mask row ${y} width`);
      for (let x = 0; x < w; x++) {
        const o = (y * w + x) * 4, word = bakeLevel0(rgba[o], rgba[o + 1], rgba[o + 2], rgba[o + 3], threshold);
        const got = word === 0 ? '.' : word === 0xff000001 ? 'o' : '#';
        if (got !== mask[y][x] && wrong.length < 5) wrong.push(`(${x}, ${y}) is ${got}, mask says ${mask[y][x]}`);
        if (word) opaque++;
        if (got === '#') { lit[y * w + x] = 1; litCount++; rowSum += y; minRow = Math.min(minRow, y); maxRow = Math.max(maxRow, y); }
      }
    }
    assert.deepEqual(wrong, [], 'baked sprite differs from its glow mask');
    assert.ok(litCount > 0, 'nothing glows');
    assert.ok(parts(lit, w, h) >= minParts, `${parts(lit, w, h)} lit parts, want at least ${minParts}`);
    assert.ok(minRow >= top * h && maxRow < bottom * h, `lit rows ${minRow}..${maxRow} outside ${top * h}..${bottom * h}`);
    assert.ok(litCount <= maxShare * opaque, `${litCount} of ${opaque} opaque pixels glow`);
    if (faceAt !== null) {
      const centre = rowSum / litCount;
      assert.ok(Math.abs(centre - faceAt * h) <= 4, `lit parts centre on row ${centre.toFixed(1)}, face row is ${faceAt * h}`);
    }
  });
}
