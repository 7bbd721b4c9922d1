// The Farlands reached the player's way in the real document: spoiled sweets and a coil used with real clicks, a run
// into a wall, the moon under its sky on the view, the pause's "???", and a cube that crashes into the error window,
// whose button restarts the game with the achievement kept.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, startRun, useBrowser, withPage } from './page.mjs';

const shared = useBrowser();
const SHOTS = join(ROOT, 'test-artifacts', 'farlands');
mkdirSync(SHOTS, { recursive: true });

// How many of the view's pixels along a row (a fraction of its height) are words of the named engine surface.
const fromSurface = (page, fy, surface) => page.evaluate(([y, name]) => {
  const words = new Set(__G[name]);
  const c = document.getElementById('view');
  const d = c.getContext('2d').getImageData(0, Math.trunc(y * c.height), c.width, 1).data;
  let n = 0;
  for (let x = 0; x < c.width; x++) {
    const i = x * 4;
    n += words.has((0xFF000000 | (d[i + 2] << 16) | (d[i + 1] << 8) | d[i]) >>> 0);
  }
  return n / c.width;
}, [fy, surface]);

test('sweets and a coil, a run into a wall: the moon, its pause, a cube, the crash and a restart', () =>
  withPage(shared.browser, async (page, errors) => {
    await startRun(page);
    // The entities out of the way; the player in the long hallway facing its far end, with both items in hand.
    await page.evaluate(() => {
      for (const e of __G.ents) { e.x = 1.5; e.y = 1.5; e.blind = 1e9; }
      __G.smT = 1e9;
      __G.forceEis = 'spoiled';
      __G.P.x = 10.5; __G.P.y = 15.5; __G.P.a = Math.PI;
      __G.inv[0] = 'eis'; __G.inv[1] = 'coil';
      __G.selectSlot(0);
    });
    await page.mouse.down();
    await page.mouse.up();
    await page.waitForFunction(() => __G.spoilT > 4);
    await page.keyboard.press('Digit2');
    await page.mouse.down();
    await page.mouse.up();
    await page.waitForFunction(() => __G.boostT > 4);
    assert.equal(await page.evaluate(() => __G.moon), null);

    // Six times the walking speed down the hallway into its end wall.
    await page.keyboard.down('KeyW');
    await page.waitForFunction(() => __G.moon !== null, null, { timeout: 5000 });
    await page.keyboard.up('KeyW');
    const arrival = await page.evaluate(() => ({
      x: __G.P.x, y: __G.P.y, boost: __G.boostT, spoil: __G.spoilT, grid: __G.moon.g.length,
      objs: __G.moon.objs.length, sky: __G.SKY.length, shapes: ['pyr', 'ball', 'ring', 'cyl', 'cone', 'cube']
        .every((s) => __G.SPR['m_' + s] && __G.SPR['m_' + s].w === 96),
      ach: !!__G.PROF.ach.farlands, audio: __G.audio.ambience,
    }));
    assert.deepEqual({ ...arrival, objs: arrival.objs > 0 }, {
      x: 48.5, y: 48.5, boost: 0, spoil: 0, grid: 96 * 96, objs: true, sky: 1024 * 384, shapes: true, ach: true,
      audio: arrival.audio,
    });
    assert.notEqual(arrival.audio, 'playing');
    assert.equal(await page.textContent('#msg'), 'WHERE...');

    // On the view: the sky panorama above, the moon's ground below (a high floating shape may cover some sky).
    await page.evaluate(() => { __G.P.pitch = 0; });
    await page.waitForTimeout(100);
    assert.ok(await fromSurface(page, 0.05, 'SKY') > 0.7);
    assert.equal(await fromSurface(page, 0.95, 'MOONTEX'), 1);
    await page.screenshot({ path: join(SHOTS, 'moon.png') });

    // Escape pauses with the question marks, and play resumes on the same moon.
    const grid = await page.evaluate(() => Array.from(__G.moon.g).join(''));
    // Escape releases the lock in a browser's own handling; headless Chromium leaves that to the page's caller.
    await page.keyboard.press('Escape');
    await page.evaluate(() => document.exitPointerLock());
    await page.waitForFunction(() => __G.state === 'pause');
    assert.equal(await page.textContent('#msgSub'), '???');
    await page.click('#msgBtns .item >> text=RESUME');
    await page.waitForFunction(() => __G.state === 'play');
    assert.equal(await page.evaluate(() => Array.from(__G.moon.g).join('')), grid);

    // The nearest cube: stand a tile west of it facing it and walk in.
    await page.evaluate(() => {
      const g = __G.moon.g;
      let best = null;
      for (let i = 0; i < g.length; i++) {
        const x = i % 96, y = Math.trunc(i / 96);
        if (g[i] !== 1 || g[i - 1] !== 0 || g[i - 2] !== 0) continue;
        const d = Math.hypot(x - 48, y - 48);
        if (!best || d < best.d) best = { x, y, d };
      }
      __G.moon.objs.length = 0;
      __G.P.x = best.x - 1.5; __G.P.y = best.y + 0.5; __G.P.a = 0;
    });
    await page.keyboard.down('KeyW');
    await page.waitForFunction(() => __G.state === 'crash', null, { timeout: 5000 });
    await page.keyboard.up('KeyW');
    assert.equal(await page.isVisible('#hud'), false);
    await page.waitForSelector('#crash', { state: 'visible', timeout: 5000 });
    assert.equal(await page.textContent('#crashTitle'), 'drevmoor.exe has stopped working');
    assert.match(await page.textContent('#crashText'), /Your achievements were saved before the crash\./);
    assert.match(await page.textContent('#crashDump'), /^Unhandled exception 0xC0000005/);
    assert.equal((await page.textContent('#crashDump')).split('\n').length, 8);
    await page.screenshot({ path: join(SHOTS, 'crash.png') });

    await Promise.all([page.waitForEvent('load'), page.click('#crashBtn')]);
    await page.waitForFunction(() => window.__G && __G.ready);
    assert.equal(await page.evaluate(() => __G.state), 'title');
    assert.equal(await page.isVisible('#crash'), false);
    assert.ok(await page.evaluate(() => !!__G.PROF.ach.farlands));
    assert.deepEqual(errors, []);
  }));
