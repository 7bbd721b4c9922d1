// Boot decodes the document's pictures: every sprite baked into the engine, every jumpscare kept, billboards on screen.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, open, docWithPayload } from './page.mjs';

const SIZES = {
  entA: [80, 160], entB: [80, 160], entC: [80, 160], rust: [76, 72], phone: [84, 110], coil: [31, 96],
  drink: [29, 112], eis: [61, 80], smiler: [52, 176], smiler2: [52, 176], dog: [59, 128], player: [67, 150],
  samsung: [48, 96],
};

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

test('boot bakes all 13 sprites and keeps the 5 jumpscare pictures', async () => {
  const { page, errors } = await open(browser);
  try {
    const r = await page.evaluate(() => ({
      spr: Object.fromEntries(Object.entries(__G.SPR).map(([k, v]) => [k, [v.w, v.h, v.data.length]])),
      scares: Object.fromEntries(Object.entries(__G.SCARES).map(([k, v]) => [k, [v.width, v.height]])),
      avatar: __G.assetURL('avatar').slice(0, 22),
      icon: __G.assetURL('ico_rust').slice(0, 22),
    }));
    assert.deepEqual(Object.keys(r.spr).sort(), Object.keys(SIZES).sort());
    for (const [name, [w, h]] of Object.entries(SIZES)) assert.deepEqual(r.spr[name], [w, h, w * h * 24], name);
    assert.deepEqual(r.scares, {
      scareA: [115, 159], scareB: [169, 268], scareC: [124, 168], scareS1: [240, 260], scareS2: [240, 260],
    });
    assert.equal(r.avatar, 'data:image/png;base64,');
    assert.equal(r.icon, 'data:image/png;base64,');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('a rust seen from in front lands on screen, and an entity at its start', async () => {
  const { page } = await open(browser);
  try {
    const hits = await page.evaluate(() => {
      __G.HOLD.on = true;
      __G.setRes(0);
      // The pixels a sprite covers: the frame drawn with it, against the frame with the sprite made transparent.
      const covered = (name, x, y, a) => {
        __G.P.x = x; __G.P.y = y; __G.P.a = a;
        __G.render();
        const withIt = __G.SRC.slice();
        const data = __G.SPR[name].data;
        const saved = data.slice();
        data.fill(0);
        __G.render();
        data.set(saved);
        const without = __G.SRC;
        let n = 0;
        for (let i = 0; i < without.length; i++) n += withIt[i] !== without[i];
        return n;
      };
      return {
        // In the first classroom, three tiles west of its rust, looking east; then the other way.
        rust: covered('rust', 10.5, 1.5, 0),
        away: covered('rust', 10.5, 1.5, Math.PI),
        // Down row 7 at enemy 1's start.
        ent: covered('entA', 23.5, 7.5, 0),
      };
    });
    assert.ok(hits.rust > 200, `rust texels in view: ${hits.rust}`);
    assert.ok(hits.ent > 300, `entity texels in view: ${hits.ent}`);
    assert.equal(hits.away, 0, 'facing away');
  } finally {
    await page.close();
  }
});

test('a sprite that cannot be decoded is logged and the game still starts', async () => {
  const file = docWithPayload('asset-coil', 'not a picture', 'broken-coil.html');
  const { page } = await open(browser, { file });
  try {
    const r = await page.evaluate(() => ({ ready: __G.ready, state: __G.state, log: __G.LOG, coil: 'coil' in __G.SPR }));
    assert.deepEqual(r, { ready: true, state: 'title', log: ['sprite-failed:coil'], coil: false });
  } finally {
    await page.close();
  }
});
