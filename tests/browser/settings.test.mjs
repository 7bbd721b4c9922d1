// The settings panel in Chromium with real input: rebinding keys and mouse buttons, a rebound key walking in a run,
// the graphics levels, the launcher's full-screen row, the touch-layout editor on a phone, and saving every change.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, open, startRun, useBrowser, withPage } from './page.mjs';

const shared = useBrowser();
const SHOTS = join(ROOT, 'test-artifacts', 'settings');
mkdirSync(SHOTS, { recursive: true });
const shot = (page, name) => page.screenshot({ path: join(SHOTS, name + '.png') });
const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('drevmoor-settings')));
const PHONE = {
  viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true,
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36',
};
// The render heights of the graphics levels HIGH, MED, LOW, LOWEST.
const RES = [360, 270, 216, 180];

// Presses (or taps) until `arrived` holds in the page: a press that lands while a screen slides in, or a tap whose
// click comes late, is waited for and made again.
async function pressUntil(page, selector, arrived, { tap = false } = {}) {
  for (let attempt = 0; attempt < 3; attempt++) {
    await (tap ? page.tap(selector) : page.click(selector));
    if (await page.waitForFunction(arrived, null, { timeout: 3000 }).then(() => true, () => false)) return;
  }
  throw new Error(`pressing ${selector} did not lead on`);
}

// From the login or title screen to the open settings panel.
async function openPanel(page, { tap = false } = {}) {
  if (await page.isVisible('#lgGuest')) await pressUntil(page, '#lgGuest', () => __G.MENU.screen === 'title', { tap });
  await pressUntil(page, '[data-s=title] [data-act=settings]', () => __G.setOpen, { tap });
  assert.equal(await page.isVisible('#setBox'), true);
}

const bindButton = (action) => `#sCtlList .kbtn[data-action="${action}"]`;

async function customize(page) {
  await page.click('.tab[data-tab=controls]');
  await page.click('#sCtlBtn');
  assert.equal(await page.textContent('#sCtlBtn'), 'DONE');
}

// Each case starts from the default bindings, makes `action` wait, and gives it `input`.
const REBINDS = [
  { name: 'a key bound elsewhere swaps', action: 'light', input: { key: 'KeyE' },
    binds: { light: 'KeyE', interact: 'KeyF' }, shown: 'E' },
  { name: 'Escape cancels and is never bound', action: 'light', input: { key: 'Escape' },
    binds: { light: 'KeyF', interact: 'KeyE' }, shown: 'F' },
  { name: 'a modifier is a key like any other', action: 'run', input: { key: 'ControlLeft' },
    binds: { run: 'ControlLeft' }, shown: 'CTRL' },
  { name: 'a left press on the backdrop after 250 ms binds the mouse, and its click closes nothing', action: 'drop',
    input: { mouse: true }, binds: { drop: 'Mouse0', use: 'KeyQ' }, shown: 'LEFT CLICK' },
];

test('rebinding: swaps, Escape, modifiers and mouse buttons; each change saved and handed to the engine', () =>
  withPage(shared.browser, async (page, errors) => {
    await openPanel(page);
    await customize(page);
    for (const c of REBINDS) {
      await page.click('#sCtlReset');
      await page.click(bindButton(c.action));
      assert.equal(await page.evaluate(() => __G.remapAction), c.action, c.name);
      assert.equal(await page.textContent(bindButton(c.action)), 'PRESS A KEY', c.name);
      if (c.input.key) await page.keyboard.press(c.input.key);
      else {
        // A press in the same moment as a click on the row is that click, not a binding: both in one task, so that
        // the moment is certain however slow the machine.
        const early = await page.evaluate((sel) => {
          document.querySelector(sel).click();
          document.getElementById('sCtlNote').dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }));
          return [__G.remapAction, performance.now() - __G.remapAt];
        }, bindButton(c.action));
        assert.ok(early[1] < 250, `the press came ${early[1]} ms after the click`);
        assert.equal(early[0], c.action, 'a press within 250 ms is ignored');
        await page.waitForFunction(() => performance.now() - __G.remapAt > 250);
        // The press lands on the backdrop: the click that follows must not close the panel.
        await page.mouse.click(8, 8);
      }
      const r = await page.evaluate(() => ({ waiting: __G.remapAction, open: __G.setOpen, binds: { ...__G.SET.binds } }));
      assert.equal(r.waiting, null, c.name);
      assert.equal(r.open, true, `${c.name}: the panel stays open`);
      for (const [action, code] of Object.entries(c.binds)) assert.equal(r.binds[action], code, `${c.name}: ${action}`);
      assert.equal(new Set(Object.values(r.binds)).size, Object.keys(r.binds).length, `${c.name}: no code bound twice`);
      assert.ok(!Object.values(r.binds).includes('Escape'), c.name);
      assert.equal(await page.textContent(bindButton(c.action)), c.shown, c.name);
      assert.deepEqual((await stored(page)).binds, r.binds, `${c.name}: saved`);
    }
    await shot(page, 'controls');
    assert.deepEqual(errors, []);
  }));

test('forward rebound with real key presses walks in a run, the old key no longer does, and it survives a reload', () =>
  withPage(shared.browser, async (page, errors) => {
    await openPanel(page);
    await customize(page);
    await page.click(bindButton('forward'));
    await page.keyboard.press('KeyI');
    await page.click('#sCtlBtn');
    assert.match(await page.textContent('#sCtlList'), /I A S D\s*move/);
    await page.click('#sBack');
    assert.equal(await page.evaluate(() => __G.setOpen), false);
    await startRun(page);
    const walk = async (key) => {
      await page.evaluate(() => { __G.P.a = 0; });
      const x0 = await page.evaluate(() => __G.P.x);
      await page.keyboard.down(key);
      await page.waitForTimeout(600);
      await page.keyboard.up(key);
      return (await page.evaluate(() => __G.P.x)) - x0;
    };
    const byI = await walk('KeyI');
    assert.ok(byI > 1, `I walks forward: ${byI}`);
    const byW = await walk('KeyW');
    assert.ok(Math.abs(byW) < 1e-9, `W no longer walks: ${byW}`);
    await page.reload();
    await page.waitForFunction(() => __G.ready);
    assert.equal(await page.evaluate(() => __G.SET.binds.forward), 'KeyI');
    assert.deepEqual(errors, []);
  }));

test('graphics: each level sets the render height and the step-down, and a paused game shows it at once', () =>
  withPage(shared.browser, async (page, errors) => {
    assert.deepEqual(await page.evaluate(() => [__G.RH, __G.resAuto]), [RES[1], true], 'AUTO on a PC starts at MED');
    await startRun(page);
    // Escape releases the lock in a browser's own handling; headless Chromium leaves that to the page's caller.
    await page.waitForFunction(() => __G.lockMode === 'locked');
    await page.keyboard.press('Escape');
    await page.evaluate(() => document.exitPointerLock());
    await page.waitForFunction(() => __G.state === 'pause');
    await pressUntil(page, '#msgBtns .item >> text=SETTINGS', () => __G.setOpen);
    assert.equal(await page.isVisible('#sQuit'), true, 'QUIT TO MAIN MENU shows over a paused run');
    const levels = [['HIGH', 0], ['LOWEST', 3], ['MED', 1], ['LOW', 2], ['AUTO', 'auto']];
    for (const [label, gfx] of levels) {
      await page.click(`#sGfx button >> text=${label}`);
      const r = await page.evaluate(() => ({
        RH: __G.RH, auto: __G.resAuto, gfx: __G.SET.gfx, canvas: document.getElementById('view').height,
        marked: [...document.querySelectorAll('#sGfx button.on')].map((b) => b.textContent),
      }));
      const rh = gfx === 'auto' ? RES[1] : RES[gfx];
      assert.deepEqual(r, { RH: rh, auto: gfx === 'auto', gfx, canvas: rh, marked: [label] }, label);
      assert.equal((await stored(page)).gfx, gfx, `${label} saved`);
    }
    await page.click('#sQuit');
    await page.waitForFunction(() => __G.state === 'title' && !__G.setOpen);
    assert.deepEqual(errors, []);
  }));

test('AUTO graphics on a phone starts at LOW', async () => {
  const context = await shared.browser.newContext(PHONE);
  try {
    const { page, errors } = await open(shared.browser, { context });
    assert.deepEqual(await page.evaluate(() => [__G.SCHEME.touchMode, __G.RH, __G.resAuto]), [true, RES[2], true]);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

// The launcher's app object, as a stub that remembers its calls.
function stubApp() {
  window.DM_APP = { full: true, calls: [], fullscreen(on) { this.calls.push(on); this.full = on; } };
}

for (const [name, init] of [['in a browser', undefined], ['in the launcher', stubApp]])
  test(`the FULLSCREEN row ${name}`, () =>
    withPage(shared.browser, async (page, errors) => {
      await openPanel(page);
      const shown = await page.isVisible('#sFullRow');
      assert.equal(shown, !!init);
      if (init) {
        assert.equal(await page.textContent('#sFull'), 'ON');
        await page.click('#sFull');
        assert.equal(await page.textContent('#sFull'), 'OFF');
        await page.keyboard.press('F11');
        assert.equal(await page.textContent('#sFull'), 'ON');
        assert.deepEqual(await page.evaluate(() => DM_APP.calls), [false, true]);
      }
      assert.deepEqual(errors, []);
    }, { init }));

test('the layout editor on a phone: drag, size, SAVE and reload; RESET and CANCEL change nothing saved', async () => {
  const context = await shared.browser.newContext(PHONE);
  try {
    const { page, errors } = await open(shared.browser, { context });
    const W = 844, H = 390;
    const cdp = await context.newCDPSession(page);
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    const centre = (id) => page.evaluate((id) => {
      const r = document.querySelector(`#layBoxes [data-el="${id}"]`).getBoundingClientRect();
      return [r.x + r.width / 2, r.y + r.height / 2];
    }, id);
    const drag = async (id, to) => {
      const [x, y] = await centre(id);
      await touch('touchStart', [{ x, y, id: 1 }]);
      await touch('touchMove', [{ x: (x + to[0]) / 2, y: (y + to[1]) / 2, id: 1 }]);
      await touch('touchMove', [{ x: to[0], y: to[1], id: 1 }]);
      await touch('touchEnd', []);
    };
    const state = () => page.evaluate(() => ({
      work: __G.layWork, sel: __G.laySel, saved: JSON.parse(JSON.stringify(__G.SET.layout)),
      stored: JSON.parse(localStorage.getItem('drevmoor-settings') || '{}').layout,
      run: document.getElementById('bRun').style.left + ' ' + document.getElementById('bRun').style.top,
    }));
    const editor = () => !document.getElementById('lay').hidden;
    await openPanel(page, { tap: true });
    await pressUntil(page, '.tab[data-tab=controls]', () => !document.querySelector('.pane[data-tab=controls]').hidden, { tap: true });
    assert.equal(await page.textContent('#sCtlBtn'), 'MOVE / RESIZE BUTTONS');
    assert.match(await page.textContent('#sCtlList'), /LEFT THUMB\s*drag to move/);
    await pressUntil(page, '#sCtlBtn', editor, { tap: true });
    assert.deepEqual(await page.evaluate(() => [document.getElementById('lay').hidden, document.getElementById('set').hidden,
      __G.laySel]), [false, true, 'bRun']);

    // Dragged to a point, and against both corners: the point is a fraction of the window, kept off the edges.
    const moves = [['bRun', [0.6 * W, 0.4 * H], { x: 0.6, y: 0.4 }], ['bPause', [1, 1], { x: 0.03, y: 0.05 }],
      ['bDrop', [W - 1, H - 1], { x: 0.97, y: 0.95 }]];
    for (const [id, to, want] of moves) {
      await drag(id, to);
      const s = await state();
      assert.equal(s.sel, id, `pressing ${id} selects it`);
      assert.ok(Math.abs(s.work[id].x - want.x) < 0.003 && Math.abs(s.work[id].y - want.y) < 0.003,
        `${id} at ${JSON.stringify(s.work[id])}, not ${JSON.stringify(want)}`);
    }
    for (const [value, want] of [['5', 2], ['0.1', 0.6], ['1.5', 1.5]]) {
      await page.fill('#laySize', value);
      assert.equal((await state()).work.bDrop.s, want, `SIZE ${value}`);
    }
    const edited = (await state()).work;
    await shot(page, 'layout-editor');
    await pressUntil(page, '#laySave', () => document.getElementById('lay').hidden, { tap: true });
    let s = await state();
    assert.deepEqual(s.saved, edited);
    assert.deepEqual(s.stored, edited);
    assert.equal(s.run, '60% 40%', 'the RUN button placed where it was saved');
    assert.equal(await page.isVisible('#setBox'), true, 'the panel shows again');

    await page.reload();
    await page.waitForFunction(() => __G.ready);
    s = await state();
    assert.deepEqual(s.saved, edited, 'found again after a reload');
    assert.equal(s.run, '60% 40%');

    // RESET shows the defaults in the editor only; CANCEL after a drag keeps the saved layout.
    await openPanel(page, { tap: true });
    await pressUntil(page, '.tab[data-tab=controls]', () => !document.querySelector('.pane[data-tab=controls]').hidden, { tap: true });
    await pressUntil(page, '#sCtlBtn', editor, { tap: true });
    await drag('bLight', [0.3 * W, 0.3 * H]);
    await pressUntil(page, '#layReset', () => __G.layWork.bLight.x === 0.77, { tap: true });
    s = await state();
    assert.deepEqual([s.work.bRun, s.work.bLight], [{ x: 0.9, y: 0.78, s: 1 }, { x: 0.77, y: 0.84, s: 1 }]);
    assert.equal(s.sel, 'bLight', 'RESET keeps the selection');
    assert.deepEqual([s.saved, s.stored, s.run], [edited, edited, '60% 40%'], 'RESET saves and places nothing');
    await drag('bRun', [0.2 * W, 0.2 * H]);
    await pressUntil(page, '#layCancel', () => document.getElementById('lay').hidden, { tap: true });
    s = await state();
    assert.deepEqual([s.work, s.saved, s.stored, s.run], [null, edited, edited, '60% 40%'], 'CANCEL saves nothing');
    assert.equal(await page.isVisible('#setBox'), true);
    // Escape closes the editor and leaves the panel open.
    await pressUntil(page, '#sCtlBtn', editor, { tap: true });
    await page.keyboard.press('Escape');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('lay').hidden, __G.setOpen]), [true, true]);
    // Closing the panel (as the start of a party run does) takes the open editor with it, unsaved.
    await pressUntil(page, '#sCtlBtn', editor, { tap: true });
    await drag('bAct', [0.4 * W, 0.4 * H]);
    s = await page.evaluate(() => {
      __G.closeSettings();
      return { lay: document.getElementById('lay').hidden, set: document.getElementById('set').hidden, bAct: __G.SET.layout.bAct };
    });
    assert.deepEqual(s, { lay: true, set: true, bAct: edited.bAct });
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('every change is saved at once and found again after a reload: sensitivity, volume, FPS counter', () =>
  withPage(shared.browser, async (page, errors) => {
    await openPanel(page);
    assert.equal(await page.isVisible('#sQuit'), false, 'no QUIT TO MAIN MENU on the title');
    const level0 = await page.evaluate(() => __G.masterLevel());
    await page.fill('#sSens', '2.3');
    assert.equal(await page.textContent('#sSensV'), '2.3');
    assert.equal((await stored(page)).sens, 2.3);
    await page.fill('#sVol', '0.35');
    assert.equal(await page.textContent('#sVolV'), '35%');
    assert.equal((await stored(page)).vol, 0.35);
    assert.ok(Math.abs(await page.evaluate(() => __G.masterLevel()) - level0 * 0.35) < 1e-9, 'the master follows');
    await page.click('#sFps');
    assert.equal(await page.textContent('#sFps'), 'ON');
    assert.equal((await stored(page)).fps, true);
    assert.match(await page.textContent('#perf'), /FPS/);

    await page.reload();
    await page.waitForFunction(() => __G.ready);
    const r = await page.evaluate(() => ({ sens: __G.SET.sens, vol: __G.SET.vol, fps: __G.SET.fps, perf: __G.perfOn,
      shown: !document.getElementById('perf').hidden }));
    assert.deepEqual(r, { sens: 2.3, vol: 0.35, fps: true, perf: true, shown: true });
    await openPanel(page);
    assert.deepEqual(await page.evaluate(() => [document.getElementById('sSens').value, document.getElementById('sVolV').textContent,
      document.getElementById('sFps').textContent]), ['2.3', '35%', 'ON']);
    // P, with the panel closed, switches the counter through the same setting.
    await page.click('#sBack');
    await page.keyboard.press('KeyP');
    assert.deepEqual(await page.evaluate(() => [__G.perfOn, document.getElementById('perf').hidden]), [false, true]);
    assert.equal((await stored(page)).fps, false);
    assert.deepEqual(errors, []);
  }));

// A login saved on this device counts at once, offline too.
function savedLogin() {
  if (!sessionStorage.getItem('seeded')) {
    localStorage.setItem('drevmoor-login', JSON.stringify({ user: 'Ann_1', token: 't0k' }));
    sessionStorage.setItem('seeded', '1');
  }
}

test('the account box: a guest goes to the login screen; an account opens the ONLINE tab, whose LOG OUT signs out', async () => {
  await withPage(shared.browser, async (page, errors) => {
    await pressUntil(page, '#lgGuest', () => __G.MENU.screen === 'title');
    await pressUntil(page, '#acct', () => __G.MENU.screen === 'login');
    assert.equal(await page.evaluate(() => __G.setOpen), false);
    assert.deepEqual(errors, []);
  });
  await withPage(shared.browser, async (page, errors) => {
    await pressUntil(page, '#acct', () => __G.setOpen);
    const r = await page.evaluate(() => ({
      tab: document.querySelector('.tab.on').textContent, acct: document.getElementById('sAcct').textContent,
      logout: !document.getElementById('sLogout').hidden, state: document.getElementById('sSrvState').textContent,
    }));
    assert.deepEqual(r, { tab: 'ONLINE', acct: 'Ann_1', logout: true,
      state: 'Status: no server set. Leave the box empty to use the built-in address.' });
    await page.fill('#sSrv', '  ws://127.0.0.1:9/ws  ');
    await page.click('#sSrvGo');
    assert.equal((await stored(page)).server, 'ws://127.0.0.1:9/ws');
    assert.match(await page.textContent('#sSrvState'), /^Status: \S.* · ws:\/\/127\.0\.0\.1:9\/ws\. Leave the box empty/);
    await page.click('#sLogout');
    await page.waitForFunction(() => __G.MENU.screen === 'login');
    assert.deepEqual(await page.evaluate(() => [__G.setOpen, localStorage.getItem('drevmoor-login'),
      document.getElementById('acctName').textContent]), [false, null, 'GUEST']);
    assert.deepEqual(errors, []);
  }, { init: savedLogin });
});
