// The generated pictures: each one present at its exact size with the right transparency, and nothing else in the folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openBrowser, OUT } from './browser.mjs';

const BUDGET = 1.6e6; // bytes for the whole output folder, recordings included
// name, width, height, kind: 'sprite' and 'icon' stand on a transparent ground, 'scare' is opaque, 'avatar' is a disc
const PICTURES = [
  ['entA', 80, 160, 'sprite'], ['entB', 80, 160, 'sprite'], ['entC', 80, 160, 'sprite'],
  ['rust', 76, 72, 'sprite'], ['phone', 84, 110, 'sprite'], ['coil', 31, 96, 'sprite'],
  ['drink', 29, 112, 'sprite'], ['eis', 61, 80, 'sprite'], ['smiler', 52, 176, 'sprite'],
  ['smiler2', 52, 176, 'sprite'], ['dog', 59, 128, 'sprite'], ['player', 67, 150, 'sprite'],
  ['samsung', 48, 96, 'sprite'],
  ['scareA', 115, 159, 'scare'], ['scareB', 169, 268, 'scare'], ['scareC', 124, 168, 'scare'],
  ['scareS1', 240, 260, 'scare'], ['scareS2', 240, 260, 'scare'],
  ['ico_rust', 64, 64, 'icon'], ['ico_phone', 64, 64, 'icon'], ['ico_coil', 64, 64, 'icon'],
  ['ico_drink', 64, 64, 'icon'], ['ico_eis', 64, 64, 'icon'], ['ico_dog', 64, 64, 'icon'],
  ['ico_samsung', 64, 64, 'icon'],
  ['avatar', 96, 96, 'avatar'],
];
const RECORDINGS = ['spotted', 'daze', 'ring', 'behind', 'dontlook', 'death', 'bark', 'horror', 'prank', 'ambience'];

const fileOf = (name, kind) => path.join(OUT, `${name}.${kind === 'scare' ? 'jpg' : 'png'}`);

let browser;
before(async () => { browser = await openBrowser(); });
after(async () => { await browser?.close(); });

test('the output folder holds exactly the pictures and recordings, within the size budget', () => {
  const want = [...PICTURES.map(([n, , , k]) => path.basename(fileOf(n, k))), ...RECORDINGS.map((n) => `${n}.mp3`)].sort();
  const have = fs.readdirSync(OUT).sort();
  assert.deepEqual(have, want);
  const total = have.reduce((s, f) => s + fs.statSync(path.join(OUT, f)).size, 0);
  assert.ok(total <= BUDGET, `${total} bytes is over the budget of ${BUDGET}`);
});

/** Share of pixels whose alpha passes `keep`, and the alpha of the four corners. */
function alphaStats({ w, h, rgba }, keep) {
  let n = 0;
  for (let i = 3; i < rgba.length; i += 4) if (keep(rgba[i])) n++;
  const corner = (x, y) => rgba[(y * w + x) * 4 + 3];
  return { share: n / (w * h), corners: [corner(0, 0), corner(w - 1, 0), corner(0, h - 1), corner(w - 1, h - 1)] };
}

for (const [name, w, h, kind] of PICTURES) {
  test(`${name} decodes at ${w} x ${h} as a ${kind}`, async () => {
    const pic = await browser.image(fileOf(name, kind));
    assert.equal(pic.w, w, 'width');
    assert.equal(pic.h, h, 'height');
    const opaque = alphaStats(pic, (a) => a === 255), clear = alphaStats(pic, (a) => a === 0);
    if (kind === 'scare') {
      assert.equal(opaque.share, 1, 'every pixel of a jumpscare picture is opaque');
    } else {
      // a thing on a see-through ground: clear corners, plenty of both clear and solid pixels
      assert.deepEqual(clear.corners, [0, 0, 0, 0], 'corners are transparent');
      assert.ok(clear.share > 0.1, `only ${(clear.share * 100).toFixed(1)} % transparent`);
      assert.ok(opaque.share > (kind === 'avatar' ? 0.6 : 0.15), `only ${(opaque.share * 100).toFixed(1)} % opaque`);
    }
  });
}
