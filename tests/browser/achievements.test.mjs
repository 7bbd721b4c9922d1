// Achievements in Chromium: the profile as stored, migrated and merged with an account's, unlocking once, the
// achievements screen with its cards, and the pictures with their frames.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, useBrowser, withPage } from './page.mjs';

const shared = useBrowser();
const SHOTS = join(ROOT, 'test-artifacts', 'achievements');
mkdirSync(SHOTS, { recursive: true });

const IDS = ['dismissed', 'final', 'wing', 'farlands', 'harmless', 'hilarious', 'rotten', 'eco'];
const FRAME = { Easy: '#3fae4f', Normal: '#4a90d9', Hard: '#d2281e', Extreme: '#b04ad9' };
const BADGE = {
  Easy: ['rgb(127, 224, 127)', 'rgb(63, 143, 63)'], Normal: ['rgb(127, 196, 255)', 'rgb(63, 111, 159)'],
  Hard: ['rgb(255, 122, 106)', 'rgb(159, 58, 50)'], Extreme: ['rgb(233, 140, 255)', 'rgb(138, 58, 159)'],
};
const DIFF = {
  dismissed: 'Normal', final: 'Hard', wing: 'Easy', farlands: 'Hard', harmless: 'Easy', hilarious: 'Extreme',
  rotten: 'Hard', eco: 'Hard',
};
const GUEST = 'drevmoor-guest';
const ACCT = 'drevmoor-acct:tess';
const LOGIN = JSON.stringify({ user: 'Tess', token: 'tok-1' });
const T_SERVER = 1700000000000, T_DEVICE = 1700000500000, T_GUEST = 1690000000000;

// Puts the given keys into a clean storage before the page's scripts run, and counts the page's own writes after.
function seed(keys) {
  localStorage.clear();
  for (const [k, v] of Object.entries(keys)) localStorage.setItem(k, v);
  window.__writes = [];
  for (const name of ['setItem', 'removeItem', 'clear']) {
    const orig = Storage.prototype[name];
    Storage.prototype[name] = function (...args) {
      window.__writes.push([name, ...args]);
      return orig.apply(this, args);
    };
  }
}
const withStore = (keys, fn) => withPage(shared.browser, fn, { init: seed, arg: { 'drevmoor-guest-ok': '1', ...keys } });
const prof = (page) => page.evaluate(() => JSON.parse(JSON.stringify(__G.PROF)));
const stored = (page, key) => page.evaluate((k) => JSON.parse(localStorage.getItem(k)), key);

test('old star counts become Class Dismissed and Final Exam with time 1, and two stars open Hard', async () => {
  const cases = [
    { stars: '2', guest: null, ach: { dismissed: 1, final: 1 }, hard: true },
    { stars: '1', guest: null, ach: { dismissed: 1 }, hard: true },
    { stars: '9', guest: null, ach: { dismissed: 1, final: 1 }, hard: true },
    { stars: 'many', guest: null, ach: {}, hard: false },
    { stars: '2', guest: { ach: { dismissed: T_GUEST } }, ach: { dismissed: T_GUEST, final: 1 }, hard: true },
  ];
  for (const c of cases) {
    const keys = { 'drevmoor-stars': c.stars, ...(c.guest ? { [GUEST]: JSON.stringify(c.guest) } : {}) };
    await withStore(keys, async (page, errors) => {
      const label = `stars ${c.stars}`;
      assert.deepEqual((await prof(page)).ach, c.ach, label);
      assert.equal(await page.evaluate(() => __G.hasAch('dismissed')), c.hard, label);
      // Written back only when there were stars; the old key stays for the next load.
      const guest = await stored(page, GUEST);
      if (Object.keys(c.ach).length) assert.deepEqual(guest.ach, c.ach, label);
      else assert.equal(guest, null, label);
      assert.equal(await page.evaluate(() => localStorage.getItem('drevmoor-stars')), c.stars, label);
      await page.evaluate(() => __G.goScreen('sp'));
      const locked = await page.$eval('#spRun .card[data-v=hard]', (el) => el.classList.contains('locked'));
      assert.equal(locked, !c.hard, label);
      assert.deepEqual(errors, []);
    });
  }
});

test('a malformed stored profile is cleaned: unknown ids dropped, a bad secret gone, the count clamped', async () => {
  const blank = { ach: {}, secret: null, rot: 0 };
  const cases = [
    {
      text: JSON.stringify({ ach: { rotten: '5', bogus: 7, wing: 'abc', eco: 0, dismissed: T_GUEST }, secret: 'cat', rot: 150 }),
      want: { ach: { dismissed: T_GUEST, wing: 1, rotten: 5 }, secret: null, rot: 99 },
    },
    { text: JSON.stringify({ secret: 'samsung', rot: -4 }), want: { ach: {}, secret: 'samsung', rot: 0 } },
    { text: JSON.stringify({ secret: 'dog', rot: '7' }), want: { ach: {}, secret: 'dog', rot: 7 } },
    { text: JSON.stringify({ ach: 'dismissed', secret: 'DOG', rot: 'lots' }), want: blank },
    { text: '{"ach": {"final": 12', want: blank },
    { text: '[1, 2]', want: blank },
    { text: 'null', want: blank },
  ];
  for (const c of cases) {
    await withStore({ [GUEST]: c.text }, async (page) => {
      const p = await prof(page);
      assert.deepEqual(p, c.want, c.text);
      // The kept ids come in the table's order, whatever order they were stored in.
      assert.deepEqual(Object.keys(p.ach), IDS.filter((id) => id in c.want.ach), c.text);
    });
  }
});

test('an achievement already unlocked shows no second pop-up and writes nothing; a new one pops up with its picture', () =>
  withStore({ [GUEST]: JSON.stringify({ ach: { wing: T_GUEST } }) }, async (page) => {
    const again = await page.evaluate(() => {
      window.__writes.length = 0;
      return [__G.ach('wing'), window.__writes.slice()];
    });
    assert.deepEqual(again, [false, []]);
    assert.equal(await page.locator('.toast').count(), 0);
    assert.equal(await page.evaluate(() => __G.LOG.filter((e) => e.startsWith('ach:')).length), 0);
    assert.equal((await stored(page, GUEST)).ach.wing, T_GUEST);

    assert.equal(await page.evaluate(() => __G.ach('eco')), true);
    const toast = page.locator('.toast[data-ach="eco"]');
    await toast.waitFor();
    assert.equal(await page.locator('.toast').count(), 1);
    assert.equal(await toast.locator('small').textContent(), 'ACHIEVEMENT UNLOCKED');
    assert.equal(await toast.locator('b').textContent(), 'Eco-Friendly');
    const pic = await toast.locator('svg').boundingBox();
    assert.equal(Math.round(pic.width), 58);
    assert.equal(Math.round(pic.height), 58);
    assert.equal(await toast.locator('svg .achFrame').getAttribute('stroke'), FRAME.Hard);
    await page.waitForTimeout(800);
    await page.screenshot({ path: join(SHOTS, 'toast.png'), clip: { x: 880, y: 0, width: 400, height: 140 } });
    assert.ok((await stored(page, GUEST)).ach.eco > T_GUEST);
    assert.deepEqual(await page.evaluate(() => __G.LOG.filter((e) => e.startsWith('ach:'))), ['ach:eco']);
    // Asked again, the new one stays a single pop-up.
    assert.equal(await page.evaluate(() => __G.ach('eco')), false);
    assert.equal(await page.locator('.toast').count(), 1);
  }));

// What the screen shows of each card, read from the page.
const cards = (page) => page.$$eval('#achList .achCard', (els) => els.map((el) => {
  const verse = el.querySelector('i'), badge = el.querySelector('.achDiff');
  const svg = el.querySelector('svg');
  return {
    id: el.dataset.ach,
    locked: el.classList.contains('locked'),
    border: getComputedStyle(el).borderTopStyle,
    filter: getComputedStyle(svg).filter,
    name: el.querySelector('b').textContent,
    verse: verse.textContent,
    italic: getComputedStyle(verse).fontStyle,
    desc: el.querySelector('span').textContent,
    badge: badge.textContent,
    badgeColour: getComputedStyle(badge).color,
    badgeBorder: getComputedStyle(badge).borderTopColor,
    frame: svg.querySelector('.achFrame').getAttribute('stroke'),
  };
}));

test('the achievements screen: the guest summary, cards in table order, locked ones dashed and dark', () =>
  withStore({ [GUEST]: JSON.stringify({ ach: { final: T_GUEST, wing: T_GUEST } }) }, async (page, errors) => {
    await page.click('section[data-s=title] [data-go=ach]');
    await page.waitForFunction(() => __G.MENU.screen === 'ach');
    assert.equal(await page.textContent('#achHead'), '2 / 8 UNLOCKED · guest (log in to keep them on your account)');
    const count = await page.$eval('#achHead b', (b) => [b.textContent, getComputedStyle(b).color, getComputedStyle(b).fontWeight]);
    assert.deepEqual(count, ['2', 'rgb(255, 210, 122)', '700']);
    const seen = await cards(page);
    assert.deepEqual(seen.map((c) => c.id), IDS);
    for (const c of seen) {
      const open = c.id === 'final' || c.id === 'wing';
      assert.equal(c.locked, !open, c.id);
      assert.equal(c.border, open ? 'solid' : 'dashed', c.id);
      assert.equal(c.filter, open ? 'none' : 'grayscale(1) brightness(0.35)', c.id);
      assert.match(c.verse, /^\u201c.+\u201d$/, c.id);
      assert.equal(c.italic, 'italic', c.id);
      assert.equal(c.badge, DIFF[c.id].toUpperCase(), c.id);
      assert.deepEqual([c.badgeColour, c.badgeBorder], BADGE[DIFF[c.id]], c.id);
      assert.equal(c.frame, FRAME[DIFF[c.id]], c.id);
    }
    const wing = seen.find((c) => c.id === 'wing');
    assert.deepEqual([wing.name, wing.verse, wing.desc],
      ['Second Wing', '\u201cIt can\'t be that good?\u201d', 'Use the drink and get revived']);
    await page.screenshot({ path: join(SHOTS, 'screen.png'), fullPage: true });

    // Unlocked elsewhere, the screen shows it the next time it opens.
    await page.click('section[data-s=ach] [data-go=title]');
    await page.evaluate(() => __G.ach('farlands'));
    await page.click('section[data-s=title] [data-go=ach]');
    await page.waitForFunction(() => __G.MENU.screen === 'ach');
    assert.equal(await page.textContent('#achHead b'), '3');
    assert.equal((await cards(page)).find((c) => c.id === 'farlands').locked, false);
    assert.deepEqual(errors, []);
  }));

test('logged in, the summary names the account as text', () =>
  withStore({ 'drevmoor-login': JSON.stringify({ user: '<i>Tess</i>', token: 't' }) }, async (page) => {
    await page.evaluate(() => __G.goScreen('ach'));
    assert.equal(await page.textContent('#achHead'), '0 / 8 UNLOCKED · saved to <i>Tess</i>');
    assert.equal(await page.locator('#achHead i').count(), 0);
    assert.equal(await page.locator('#achList .achCard.locked').count(), 8);
    // A merge with the account's profile, as a log-in does it, redraws the open screen when the labels refresh.
    await page.evaluate(() => {
      __G.mergeProfile({ ach: { hilarious: 1700000000000 } }, false);
      __G.netUi();
    });
    assert.equal(await page.textContent('#achHead b'), '1');
    assert.deepEqual(await page.$$eval('#achList .achCard:not(.locked)', (els) => els.map((el) => el.dataset.ach)), ['hilarious']);
  }));

test('every picture: the dark rounded square, its motif clipped inside, the frame in its difficulty colour', () =>
  withStore({}, async (page) => {
    const seen = await page.evaluate(async (ids) => {
      const out = {};
      for (const id of ids) {
        const text = __G.achSvg(id);
        const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
        const img = new Image();
        img.src = 'data:image/svg+xml,' + encodeURIComponent(text);
        await img.decode();
        const cv = Object.assign(document.createElement('canvas'), { width: 64, height: 64 });
        const cx = cv.getContext('2d');
        cx.drawImage(img, 0, 0, 64, 64);
        const px = (x, y) => Array.from(cx.getImageData(x, y, 1, 1).data);
        const svg = doc.documentElement;
        const clip = svg.querySelector('clipPath rect');
        out[id] = {
          ok: !doc.querySelector('parsererror'),
          clipId: svg.querySelector('clipPath').id,
          clipped: svg.querySelector('g[clip-path]').getAttribute('clip-path'),
          square: ['x', 'y', 'width', 'height', 'rx'].map((a) => clip.getAttribute(a)),
          back: svg.querySelector(':scope > rect').getAttribute('fill'),
          motif: svg.querySelectorAll('g[clip-path] *').length,
          frame: [svg.lastElementChild.getAttribute('stroke'), svg.lastElementChild.getAttribute('stroke-width')],
          corner: px(0, 0), edge: px(2, 32), edgeTop: px(32, 2),
        };
      }
      out.unknown = __G.achSvg('nope');
      return out;
    }, IDS);
    const hex = (rgb) => '#' + rgb.slice(0, 3).map((v) => v.toString(16).padStart(2, '0')).join('');
    for (const id of IDS) {
      const s = seen[id];
      assert.ok(s.ok, id);
      assert.equal(s.clipped, `url(#${s.clipId})`, id);
      assert.deepEqual(s.square, ['2', '2', '60', '60', '9'], id);
      assert.equal(s.back, '#17100c', id);
      assert.ok(s.motif >= 3, `${id} has a motif of several shapes`);
      assert.deepEqual(s.frame, [FRAME[DIFF[id]], '3'], id);
      // Outside the rounded corner nothing is drawn, the motif included; on the frame's line its colour shows.
      assert.equal(s.corner[3], 0, `${id} corner ${s.corner}`);
      assert.equal(hex(s.edge), FRAME[DIFF[id]], id);
      assert.equal(hex(s.edgeTop), FRAME[DIFF[id]], id);
    }
    assert.equal(new Set(IDS.map((id) => seen[id].clipId)).size, IDS.length, 'each picture has its own clip');
    assert.equal(seen.unknown, '');
  }));

test('merging the account with the device and the guest, case by case', async () => {
  const cases = [
    {
      what: 'server wing at A, device wing at B and eco: both, wing at A; secret and count from the device',
      keys: { [ACCT]: JSON.stringify({ ach: { wing: T_DEVICE, eco: T_DEVICE }, secret: 'samsung', rot: 2 }) },
      server: { ach: { wing: T_SERVER }, secret: 'dog', rot: 1 }, fresh: false,
      want: { ach: { wing: T_SERVER, eco: T_DEVICE }, secret: 'samsung', rot: 2 }, guestSecret: undefined,
    },
    {
      what: 'nothing on the device: secret and count from the server, cleaned',
      keys: {}, server: { ach: { final: T_SERVER, bogus: 3 }, secret: 'samsung', rot: 250 }, fresh: false,
      want: { ach: { final: T_SERVER }, secret: 'samsung', rot: 99 }, guestSecret: undefined,
    },
    {
      what: 'a fresh log-in moves the guest\'s dog to an account without a secret, and folds in its achievements',
      keys: { [GUEST]: JSON.stringify({ ach: { harmless: T_GUEST, wing: T_GUEST }, secret: 'dog', rot: 1 }) },
      server: { ach: { wing: T_SERVER } }, fresh: true,
      want: { ach: { wing: T_SERVER, harmless: T_GUEST }, secret: 'dog', rot: 0 }, guestSecret: null,
    },
    {
      what: 'an account that already has a secret leaves the guest its dog',
      keys: { [GUEST]: JSON.stringify({ secret: 'dog' }) },
      server: { secret: 'samsung' }, fresh: true,
      want: { ach: {}, secret: 'samsung', rot: 0 }, guestSecret: 'dog',
    },
    {
      what: 'a resumed log-in leaves the guest profile alone',
      keys: { [GUEST]: JSON.stringify({ ach: { rotten: T_GUEST }, secret: 'dog' }) },
      server: {}, fresh: false,
      want: { ach: {}, secret: null, rot: 0 }, guestSecret: 'dog',
    },
    {
      what: 'a server profile that is not a record counts as blank',
      keys: { [ACCT]: JSON.stringify({ ach: { eco: T_DEVICE } }) }, server: 'junk', fresh: false,
      want: { ach: { eco: T_DEVICE }, secret: null, rot: 0 }, guestSecret: undefined,
    },
  ];
  for (const c of cases) {
    await withStore({ 'drevmoor-login': LOGIN, ...c.keys }, async (page, errors) => {
      await page.evaluate(([server, fresh]) => __G.mergeProfile(server, fresh), [c.server, c.fresh]);
      const p = await prof(page);
      assert.deepEqual(p, c.want, c.what);
      assert.deepEqual(await stored(page, ACCT), c.want, c.what);
      const guest = await stored(page, GUEST);
      if (c.guestSecret === undefined) assert.equal(guest, null, c.what);
      else assert.equal(guest.secret, c.guestSecret, c.what);
      // The guest's achievements stay the guest's, whether or not the account took them too.
      if (guest) assert.deepEqual(guest.ach ?? {}, JSON.parse(c.keys[GUEST]).ach ?? {}, c.what);
      assert.deepEqual(errors, []);
    });
  }
});
