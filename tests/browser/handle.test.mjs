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
        items: __G.items, rusts: __G.rusts, placed: __G.placed, smiler: __G.smiler, ending: __G.ending,
        dog: __G.dogSpawn, has: 'doors' in __G,
      };
    });
    assert.deepEqual(r, {
      loaded: true, map: 'end', doors: [], rustSpots: [], classSpots: [], items: [], rusts: [], placed: [],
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
