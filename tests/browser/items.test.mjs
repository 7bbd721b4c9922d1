// Rust, items and phones in the real document with real input: picking up, selecting, using and dropping, a placed
// phone calling an entity to it, and the dog and the secret phone kept on the device between games.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startRun, useBrowser, withPage } from './page.mjs';

const shared = useBrowser();
// The interact prompt on show, ending with the text.
const prompt = (page, text) => page.waitForFunction((t) => {
  const p = document.getElementById('prompt');
  return !p.hidden && p.textContent.endsWith(t);
}, text);
const frames = (page, n = 3) => page.evaluate((k) => new Promise((done) => {
  const next = (left) => (left ? requestAnimationFrame(() => next(left - 1)) : done());
  next(k);
}), n);

// The entities out of the way, so the run stays quiet while the test acts; the scattered items taken away, so that
// none lies nearer than what a test puts in reach.
const calm = (page) => page.evaluate(() => {
  for (const e of __G.ents) { e.x = 1.5; e.y = 1.5; e.blind = 1e9; }
  for (const it of __G.items) it.taken = true;
  __G.smT = 1e9;
});

test('E picks up rust and items, the slot keys select, a click uses and Q drops', () =>
  withPage(shared.browser, async (page, errors) => {
    await startRun(page);
    await calm(page);
    const rust = await page.evaluate(() => {
      const r = __G.rusts[0];
      __G.P.x = r.x - 0.9; __G.P.y = r.y; __G.P.a = 0;
      return { x: r.x, y: r.y };
    });
    await prompt(page, 'PICK UP RUST');
    await page.keyboard.press('KeyE');
    await page.waitForFunction(() => __G.got === 1 && __G.rusts[0].taken);
    assert.equal(await page.textContent('#msg'), 'RUST 1 / 6');
    assert.equal(await page.textContent('#phoneTxt'), '1 / 6');

    // A coil dropped ahead, then picked up again: into the first free slot, which the empty selection moves to.
    await page.evaluate((r) => {
      __G.P.x = r.x - 0.9; __G.P.y = r.y - 0.3;
      __G.inv[0] = 'eis'; __G.inv[1] = 'coil';
      __G.selectSlot(1);
    }, rust);
    await page.keyboard.press('KeyQ');
    await page.waitForFunction(() => __G.items.some((it) => it.type === 'coil' && it.id >= 1000 && !it.taken));
    assert.deepEqual(await page.evaluate(() => Array.from(__G.inv)), ['eis', null, null]);
    await prompt(page, 'PICK UP COIL');
    await page.keyboard.press('Digit3');
    await page.keyboard.press('KeyE');
    await page.waitForFunction(() => __G.inv[1] === 'coil');
    assert.equal(await page.evaluate(() => __G.sel), 1);
    assert.equal(await page.textContent('#invName'), 'COIL');
    assert.equal(await page.getAttribute('.slot[data-slot="1"] img', 'data-item'), 'coil');
    assert.ok(await page.evaluate(() => document.querySelector('.slot[data-slot="1"]').classList.contains('sel')));

    await page.mouse.down();
    await page.mouse.up();
    await page.waitForFunction(() => __G.boostT > 4);
    assert.equal(await page.evaluate(() => __G.inv[1]), null);
    await frames(page);
    assert.match(await page.textContent('#fxline'), /^SPEED [45] {3}$/);
    assert.equal(await page.textContent('#invName'), 'NOTHING');
    assert.deepEqual(errors, []);
  }));

test('a placed phone rings after 15 s and every entity comes to it', () =>
  withPage(shared.browser, async (page, errors) => {
    await startRun(page);
    await calm(page);
    await page.evaluate(() => {
      __G.P.x = 10.5; __G.P.y = 15.5; __G.P.a = 0;
      const e = __G.ents[0];
      e.x = 25.5; e.y = 15.5; e.blind = 0;
      __G.inv[0] = 'phone';
      __G.selectSlot(0);
    });
    await page.mouse.down();
    await page.mouse.up();
    await page.waitForFunction(() => __G.placed.length === 1);
    assert.equal(await page.textContent('#msg'), 'PHONE PLACED - RINGS IN 15 SECONDS');
    // The countdown is shortened through the handle; the ring and the lure are the game's own.
    await page.evaluate(() => { __G.placed[0].t = 0.2; __G.P.x = 5.5; });
    await page.waitForFunction(() => __G.placed[0] && __G.placed[0].ringing, null, { timeout: 3000 });
    assert.deepEqual(await page.evaluate(() => __G.ents.map((e) => e.lure)), Array(3).fill(await page.evaluate(() => __G.placed[0].id)));
    await page.waitForFunction(() => Math.hypot(__G.ents[0].x - __G.placed[0].x, __G.ents[0].y - __G.placed[0].y) < 1,
      null, { timeout: 8000 });
    assert.match(await page.textContent('#fxline'), /PHONE RINGING/);
    assert.ok((await page.evaluate(() => __G.LOG.filter((l) => l === 'ach:harmless').length)) === 1);
    assert.deepEqual(errors, []);
  }));

test('the dog and the secret phone come back in the next game after a reload', () =>
  withPage(shared.browser, async (page, errors) => {
    await startRun(page);
    await calm(page);
    await page.evaluate(() => __G.addItem('dog'));
    assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('drevmoor-guest')).secret), 'dog');
    await page.reload();
    await page.waitForFunction(() => __G.ready);
    await startRun(page);
    assert.deepEqual(await page.evaluate(() => Array.from(__G.inv)), ['dog', null, null]);
    assert.equal(await page.evaluate(() => __G.PROF.secret), 'dog');

    // The dog dropped on a phone lying beside the player makes the secret phone, which is carried instead.
    await calm(page);
    await page.evaluate(() => {
      __G.P.x = 10.5; __G.P.y = 15.5; __G.P.a = 0;
      __G.inv[1] = 'phone';
      __G.selectSlot(1);
    });
    await page.keyboard.press('KeyQ');
    await page.waitForFunction(() => __G.items.some((it) => it.type === 'phone' && !it.taken));
    await page.keyboard.press('Digit1');
    await page.keyboard.press('KeyQ');
    await page.waitForFunction(() => __G.items.some((it) => it.type === 'samsung'));
    assert.equal(await page.textContent('#msg'), 'THE PHONE... CHANGED');
    await prompt(page, 'PICK UP SECRET PHONE');
    await page.keyboard.press('KeyE');
    await page.waitForFunction(() => __G.inv[0] === 'samsung');
    await page.reload();
    await page.waitForFunction(() => __G.ready);
    await startRun(page);
    assert.deepEqual(await page.evaluate(() => Array.from(__G.inv)), ['samsung', null, null]);
    assert.deepEqual(errors, []);
  }));
