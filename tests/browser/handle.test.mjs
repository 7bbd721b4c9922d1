// The debug handle in the real page: records stay true after their lists grow, lists read as lists even empty,
// distance fields go back into bfs as handed out, and bad writes are refused with a reason.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, withPage } from './page.mjs';

const shared = useBrowser();

test('a record held from before its list grew still reads and writes the live game', () =>
  withPage(shared.browser, async (page, errors) => {
    const r = await page.evaluate(() => {
      __G.HOLD.on = true;
      const rust = __G.rusts[0];
      const ent = __G.ents[1];
      const before = { rusts: __G.rusts.length, grid: __G.grid.length };
      __G.applyDifficulty('hard');
      __G.reset();
      rust.taken = true;
      rust.x = 7.25;
      ent.x = 30.5;
      return {
        before, rusts: __G.rusts.length, grid: __G.grid.length,
        taken: __G.rusts[0].taken, x: __G.rusts[0].x, others: __G.rusts.slice(1).some((q) => q.taken),
        ent: __G.ents[1].x, same: rust.x,
      };
    });
    assert.deepEqual(r, {
      before: { rusts: 6, grid: 41 * 31 }, rusts: 12, grid: 63 * 45, taken: true, x: 7.25, others: false, ent: 30.5,
      same: 7.25,
    });
    assert.deepEqual(errors, []);
  }));

test('on the end map the empty lists read as empty lists and the absent records as none', () =>
  withPage(shared.browser, async (page) => {
    const r = await page.evaluate(() => {
      __G.HOLD.on = true;
      const loaded = __G.loadMap('end');
      __G.reset();
      return {
        loaded, map: __G.mapName, doors: __G.doors, rustSpots: __G.rustSpots, classSpots: __G.classSpots,
        rusts: __G.rusts, placed: __G.placed, smiler: __G.smiler, ending: __G.ending,
        dog: __G.dogSpawn, has: 'doors' in __G,
      };
    });
    assert.deepEqual(r, {
      loaded: true, map: 'end', doors: [], rustSpots: [], classSpots: [], rusts: [], placed: [],
      smiler: null, ending: null, dog: { x: 68.5, y: 2.5 }, has: true,
    });
  }));

test('bfs fills the distance field it is handed, and names still work', () =>
  withPage(shared.browser, async (page) => {
    const r = await page.evaluate(() => {
      __G.HOLD.on = true;
      const start = 15 * __G.MW + 3;
      const hid = __G.HID;
      const out = __G.bfs(hid, start, false);
      const mine = __G.ents[0].field;
      const byName = __G.bfs('ents.0', start, false);
      let refused = '';
      try {
        __G.bfs(new Int16Array(hid.length), start, false);
      } catch (e) {
        refused = e.name;
      }
      return {
        same: out.byteOffset === hid.byteOffset, start: hid[start], next: hid[start + 1],
        ent: byName.byteOffset === mine.byteOffset && mine[start + 1] === 1, refused,
      };
    });
    assert.deepEqual(r, { same: true, start: 0, next: 1, ent: true, refused: 'RangeError' });
  }));

test('writes the engine cannot take are refused and change nothing', () =>
  withPage(shared.browser, async (page) => {
    const r = await page.evaluate(() => {
      __G.HOLD.on = true;
      const tryWrite = (fn) => {
        try {
          fn();
          return 'ok';
        } catch (e) {
          return e.name;
        }
      };
      return {
        state: tryWrite(() => { __G.state = 'flying'; }), stateNow: __G.state,
        rw: tryWrite(() => { __G.RW = 7; }), rwNow: __G.RW,
        unknown: tryWrite(() => { __G.notAField = 1; }),
        playerState: tryWrite(() => { __G.ME.s = 'dead'; }), s: __G.PLAYERS[0].s,
        perf: (() => { __G.perfOn = true; return __G.perfOn; })(),
      };
    });
    assert.deepEqual(r, {
      state: 'RangeError', stateNow: 'title', rw: 'TypeError', rwNow: 480, unknown: 'TypeError', playerState: 'ok',
      s: 'dead', perf: true,
    });
  }));

test('bad arguments to the engine are answered or refused with a RangeError, and the game draws on', () =>
  withPage(shared.browser, async (page, errors) => {
    const r = await page.evaluate(() => {
      __G.HOLD.on = true;
      const name = (fn) => {
        try {
          fn();
          return 'ok';
        } catch (e) {
          return e.name;
        }
      };
      const refusals = {
        hugeBake: name(() => __G.bake(new Uint8Array(4), 178956971)),
        shortBake: name(() => __G.bake(new Uint8Array(8), 3)),
        bfsBefore: name(() => __G.bfs('HID', -1, false)),
        bfsPast: name(() => __G.bfs('HID', __G.MW * __G.MH, false)),
        map: name(() => __G.loadMap('moon')),
        difficulty: name(() => __G.applyDifficulty('nightmare')),
        fog: name(() => __G.buildLight(NaN)),
      };
      const answers = {
        solidOff: __G.solid(-1, 0), solidNaN: __G.solid(NaN, 3), standOff: __G.canStand(-5, -5),
        losOff: __G.los(-1, -1, 3.5, 15.5, true), standOn: __G.canStand(3.5, 15.5),
      };
      __G.loadMap('end');
      __G.P.x = -3;
      const offMap = name(() => __G.inRoom());
      __G.applyDifficulty('normal');
      __G.reset();
      __G.state = 'title';
      const a0 = __G.P.a;
      for (const dt of [NaN, -1, Infinity]) __G.step(dt);
      const still = __G.P.a === a0;
      __G.step(0.1);
      const turned = __G.P.a - a0;
      __G.render();
      let lit = 0;
      for (const px of __G.FB) lit += (px & 0xffffff) > 0x030303;
      return { refusals, answers, offMap, still, turned, lit: lit / __G.FB.length > 0.5 };
    });
    assert.deepEqual(r.refusals, {
      hugeBake: 'RangeError', shortBake: 'RangeError', bfsBefore: 'RangeError', bfsPast: 'RangeError', map: 'RangeError',
      difficulty: 'RangeError', fog: 'RangeError',
    });
    assert.deepEqual(r.answers, { solidOff: true, solidNaN: true, standOff: false, losOff: false, standOn: true });
    assert.equal(r.offMap, 'RangeError');
    assert.equal(r.still, true, 'a step that is not time moves nothing');
    assert.ok(Math.abs(r.turned - 0.012) < 1e-12, `the title turns on after it: ${r.turned}`);
    assert.equal(r.lit, true, 'the school is drawn afterwards');
    assert.deepEqual(errors, []);
  }));
