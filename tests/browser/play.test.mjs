// Playing the school with real input in Chromium: through the screens into a run, walking and looking with and
// without the pointer lock, pausing, the flashlight, the readout, a phone's touch controls, the HUD, the gate.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { DOC, ROOT, open, startRun, useBrowser, withPage } from './page.mjs';

const shared = useBrowser();
const SHOTS = join(ROOT, 'test-artifacts', 'play');
mkdirSync(SHOTS, { recursive: true });
const shot = (page, name) => page.screenshot({ path: join(SHOTS, name + '.png') });
const wait = (page, ms) => page.waitForTimeout(ms);
const game = (page) => page.evaluate(() => ({
  state: __G.state, x: __G.P.x, y: __G.P.y, a: __G.P.a, lock: __G.lockMode, light: __G.lightOn, screen: __G.MENU.screen,
}));

test('a run starts through the screens; W walks and the mouse turns under the pointer lock; Escape pauses', () =>
  withPage(shared.browser, async (page, errors) => {
    await shot(page, 'title');
    await startRun(page);
    assert.equal((await game(page)).lock, 'locked');
    await wait(page, 250);
    const a0 = (await game(page)).a;
    await page.mouse.move(700, 360);
    await page.mouse.move(760, 360);
    await wait(page, 50);
    const g1 = await game(page);
    assert.ok(g1.a > a0, `the mouse turned the view: ${a0} -> ${g1.a}`);
    await page.evaluate(() => { __G.P.a = 0; });
    await page.keyboard.down('KeyW');
    await wait(page, 600);
    await page.keyboard.up('KeyW');
    const g2 = await game(page);
    assert.ok(g2.x - g1.x > 1, `walked east: ${g1.x} -> ${g2.x}`);
    await page.keyboard.press('KeyF');
    assert.equal((await game(page)).light, true);
    // The HUD shows the light button on from the next frame.
    await page.waitForFunction(() => !document.getElementById('bLight').classList.contains('off'), null, { timeout: 2000 });
    await page.keyboard.press('KeyP');
    await wait(page, 700);
    const perf = await page.evaluate(() => ({ shown: !document.getElementById('perf').hidden, text: document.getElementById('perf').textContent }));
    assert.ok(perf.shown && /FPS/.test(perf.text), JSON.stringify(perf));
    await page.mouse.wheel(0, 120);
    await page.waitForFunction(() => __G.sel === 1 && document.querySelector('.slot[data-slot="1"]').classList.contains('sel'),
      null, { timeout: 2000 });
    await shot(page, 'play');
    // Escape releases the lock in a browser's own handling; headless Chromium leaves that to the page's caller.
    await page.keyboard.press('Escape');
    await page.evaluate(() => document.exitPointerLock());
    await page.waitForFunction(() => __G.state === 'pause');
    assert.equal(await page.textContent('#msgTitle'), 'PAUSED');
    assert.equal(await page.textContent('#msgSub'), 'NORMAL · rust 0 / 6');
    await shot(page, 'pause');
    await page.click('#msgBtns .item >> text=RESUME');
    await page.waitForFunction(() => __G.state === 'play');
    assert.deepEqual(errors, []);
  }));

test('a refused pointer lock plays in the fallback: the mouse looks without a lock and Escape pauses', async () => {
  const context = await shared.browser.newContext({ viewport: { width: 1280, height: 720 } });
  await context.addInitScript(() => {
    Element.prototype.requestPointerLock = () => { throw new Error('refused'); };
  });
  try {
    const { page, errors } = await open(context);
    await startRun(page);
    assert.equal((await game(page)).lock, 'fallback');
    const a0 = (await game(page)).a;
    await page.mouse.move(600, 300);
    await page.mouse.move(680, 300);
    await wait(page, 50);
    assert.ok((await game(page)).a > a0, 'turned without a lock');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => __G.state === 'pause');
    await page.click('#msgBtns .item >> text=RESUME');
    await page.waitForFunction(() => __G.state === 'play');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('on a phone the stick walks, the look finger turns, and an upright phone pauses behind the turn prompt', async () => {
  const context = await shared.browser.newContext({
    viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true,
    userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36',
  });
  try {
    const { page, errors } = await open(context, { width: 844, height: 390 });
    assert.equal(await page.evaluate(() => __G.SCHEME.touchMode), true, 'a phone starts in the touch scheme');
    await startRun(page, { tap: true });
    const cdp = await context.newCDPSession(page);
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    await page.evaluate(() => { __G.P.a = 0; });
    const g0 = await game(page);
    // The left thumb lands and pushes up (forward); the right finger drags to the right.
    await touch('touchStart', [{ x: 120, y: 280, id: 1 }]);
    await touch('touchMove', [{ x: 120, y: 200, id: 1 }]);
    await wait(page, 500);
    await touch('touchEnd', []);
    const g1 = await game(page);
    assert.ok(g1.x - g0.x > 0.8, `the stick walked forward: ${g0.x} -> ${g1.x}`);
    await touch('touchStart', [{ x: 600, y: 200, id: 2 }]);
    await touch('touchMove', [{ x: 700, y: 200, id: 2 }]);
    await touch('touchEnd', []);
    const g2 = await game(page);
    assert.ok(Math.abs(g2.a - g1.a - 100 * 4.2 / 844) < 1e-9, `the look finger turned: ${g2.a - g1.a}`);
    await shot(page, 'touch');
    await page.setViewportSize({ width: 390, height: 844 });
    await page.waitForFunction(() => __G.state === 'pause', null, { timeout: 2000 });
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('rotate')).display), 'flex');
    await shot(page, 'touch-upright');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the HUD shows the rust count and the stamina, and writes nothing while nothing changes', () =>
  withPage(shared.browser, async (page) => {
    await startRun(page);
    const r = await page.evaluate(async () => {
      __G.HOLD.on = true;
      const text = (id) => document.getElementById(id).textContent;
      const first = text('phoneTxt');
      __G.got = 2;
      for (let i = 0; i < 5; i++) __G.step(0.016);
      const counted = text('phoneTxt');
      let writes = 0;
      const watch = new MutationObserver((list) => { writes += list.length; });
      watch.observe(document.body, { subtree: true, attributes: true, childList: true, characterData: true });
      for (let i = 0; i < 100; i++) __G.step(0.016);
      await new Promise((done) => setTimeout(done, 0));
      watch.disconnect();
      __G.P.stam = 2.5;
      __G.step(0.016);
      const bar = document.getElementById('stamFill').style.transform;
      __G.P.out = true;
      __G.step(0.016);
      return { first, counted, writes, bar, out: document.getElementById('stam').classList.contains('out'), lab: text('stamLab') };
    });
    assert.deepEqual(r, { first: '0 / 6', counted: '2 / 6', writes: 0, bar: 'scaleX(0.505)', out: true, lab: 'EXHAUSTED - WAIT' });
  }));

test('served from a website in a plain tab the page shows the download gate; from a file it boots', async () => {
  const html = readFileSync(DOC);
  const server = createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end(html);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const page = await shared.browser.newPage();
  try {
    await page.goto(`http://127.0.0.1:${server.address().port}/game.html`);
    await page.waitForSelector('.gate a');
    const r = await page.evaluate(() => ({
      link: document.querySelector('.gate a').getAttribute('href'), text: document.querySelector('.gate a').textContent,
      ready: window.__G.ready, view: !!document.getElementById('view'),
    }));
    assert.deepEqual(r, { link: '/', text: 'GO TO THE DOWNLOAD PAGE', ready: false, view: false });
  } finally {
    await page.close();
    server.close();
  }
});

test('bad input: corrupt or throwing storage, unknown keys and a window of no size leave the game running', async () => {
  const context = await shared.browser.newContext({ viewport: { width: 1280, height: 720 } });
  await context.addInitScript(() => {
    if (sessionStorage.getItem('throwing')) {
      Storage.prototype.getItem = () => { throw new Error('denied'); };
      Storage.prototype.setItem = () => { throw new Error('denied'); };
    } else {
      localStorage.setItem('drevmoor-settings', '{"sens": "lots", "binds": [1,2], "layout": 7');
    }
  });
  try {
    const { page, errors } = await open(context);
    assert.equal(await page.evaluate(() => __G.SET.sens), 1);
    await startRun(page);
    for (const key of ['Insert', 'F12', 'ScrollLock']) await page.keyboard.press(key);
    await page.evaluate(() => {
      for (const code of ['Nonsense', '', 'Mouse99'])
        for (const type of ['keydown', 'keyup']) window.dispatchEvent(new KeyboardEvent(type, { code }));
    });
    await page.evaluate(() => __G.refit(0, 0));
    assert.deepEqual(await page.evaluate(() => [__G.RW, __G.RH, __G.state]), [480, 270, 'play']);
    await page.evaluate(() => sessionStorage.setItem('throwing', '1'));
    await page.reload();
    await page.waitForFunction(() => window.__G && __G.ready);
    await page.click('#lgGuest');
    await page.waitForFunction(() => __G.MENU.screen === 'title');
    assert.equal(await page.evaluate(() => __G.needLogin()), false, 'the guest choice holds for the page');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
