// How a run ends in the page: the jumpscare and "YOU DIED", playing again, the escape on normal, the hallway on hard.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, startRun, useBrowser, withPage } from './page.mjs';

const shared = useBrowser();
const SHOTS = join(ROOT, 'test-artifacts', 'outcome');
mkdirSync(SHOTS, { recursive: true });

test('a caught player sees the jumpscare, then YOU DIED; PLAY AGAIN starts a new run', () =>
  withPage(shared.browser, async (page, errors) => {
    await startRun(page);
    await page.evaluate(() => __G.die(0));
    await page.waitForTimeout(300);
    const scare = await page.evaluate(() => {
      const c = document.getElementById('view');
      const px = new Uint32Array(c.getContext('2d').getImageData(0, 0, c.width, c.height).data.buffer);
      let red = 0;
      for (const p of px) red += (p & 0xff) > 150 && ((p >> 8) & 0xff) < 120;
      return { state: __G.state, shaking: c.classList.contains('scare'), red: red / px.length, hud: document.getElementById('hud').hidden };
    });
    assert.equal(scare.state, 'scare');
    assert.ok(scare.shaking, 'the view shakes');
    assert.ok(scare.red > 0.01, `the scare picture is on the view: ${scare.red}`);
    assert.equal(scare.hud, true);
    await page.screenshot({ path: join(SHOTS, 'scare.png') });
    await page.waitForFunction(() => __G.state === 'dead', null, { timeout: 5000 });
    assert.equal(await page.textContent('#msgTitle'), 'YOU DIED');
    assert.equal(await page.textContent('#msgSub'), 'One life. Everything resets.');
    assert.deepEqual(await page.$$eval('#msgBtns .item', (b) => b.map((x) => x.textContent)), ['PLAY AGAIN', 'MAIN MENU']);
    await page.click('#msgBtns .item >> text=PLAY AGAIN');
    await page.waitForFunction(() => __G.state === 'play');
    assert.deepEqual(await page.evaluate(() => [__G.diffName, __G.got, __G.timePlayed < 1]), ['normal', 0, true]);
    assert.deepEqual(errors, []);
  }));

test('escaping on normal shows the win screen with the time', () =>
  withPage(shared.browser, async (page) => {
    await startRun(page);
    await page.evaluate(() => {
      __G.exitOpen = true;
      __G.timePlayed = 125;
      __G.P.x = 38.5;
      __G.P.y = 15.5;
      __G.P.a = 0;
    });
    await page.keyboard.down('KeyW');
    await page.waitForFunction(() => __G.state === 'win', null, { timeout: 5000 });
    await page.keyboard.up('KeyW');
    assert.equal(await page.textContent('#msgTitle'), 'YOU ESCAPED');
    assert.match(await page.textContent('#msgSub'), /^NORMAL · all 6 rust · time 2:0\d$/);
    assert.ok((await page.evaluate(() => __G.LOG)).includes('ach:dismissed'));
  }));

test('on hard the escape leads into the hallway, where the dog can be picked up', () =>
  withPage(shared.browser, async (page) => {
    await startRun(page);
    await page.evaluate(() => {
      __G.applyDifficulty('hard');
      __G.reset();
      __G.state = 'play';
      __G.exitOpen = true;
      __G.P.x = __G.exitX - 0.9;
      __G.P.y = __G.exitY;
    });
    await page.waitForFunction(() => __G.mapName === 'end', null, { timeout: 5000 });
    const hall = await page.evaluate(() => ({ phase: __G.ending.phase, ending: document.body.classList.contains('ending'), light: __G.lightOn }));
    assert.deepEqual(hall, { phase: 'walk', ending: true, light: true });
    await page.evaluate(() => { __G.P.x = __G.ending.dog.x - 1.2; __G.P.y = __G.ending.dog.y; __G.P.a = 0; });
    await page.waitForFunction(() => !document.getElementById('prompt').hidden);
    assert.match(await page.textContent('#prompt'), /PICK UP THE DOG/);
    await page.screenshot({ path: join(SHOTS, 'hallway.png') });
    await page.keyboard.press('KeyE');
    await page.waitForFunction(() => __G.ending === null || __G.ending.phase === 'done');
    assert.deepEqual(await page.evaluate(() => Array.from(__G.inv)), ['dog', null, null]);
    await page.waitForFunction(() => __G.state === 'title', null, { timeout: 6000 });
    assert.equal(await page.evaluate(() => __G.mapName), 'hard');
  }));
