// Online play in real Chromium pages against our real server on loopback: accounts and achievements, parties and
// the lobby, a party run between two pages, and the connection lost and found again.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:net';
import { open, useBrowser } from './page.mjs';
import { startServer, tempDir } from '../server/harness.mjs';

const shared = useBrowser();
const pages = [];
after(() => Promise.all(pages.map((p) => p.context().close().catch(() => {}))));

// A free loopback port, so that a stopped server can come back where the pages look for it.
const freePort = () => new Promise((done) => {
  const s = createServer().listen(0, '127.0.0.1', () => {
    const { port } = s.address();
    s.close(() => done(port));
  });
});

// A page of its own (its own storage, like another device) that finds the server through the saved setting.
async function device(url, context) {
  const { page, errors } = await open(shared.browser, {
    context,
    arg: url,
    init: (u) => {
      if (!localStorage.getItem('drevmoor-settings')) localStorage.setItem('drevmoor-settings', JSON.stringify({ server: u }));
    },
  });
  pages.push(page);
  await page.waitForFunction(() => __G.NET.status === 'online' && __G.NET.cid, null, { timeout: 10000 });
  return { page, errors };
}

async function signUp(page, user, pass = 'secret-pass') {
  if (!(await page.isVisible('#lgUser'))) await page.evaluate(() => __G.goScreen('login'));
  await page.fill('#lgUser', user);
  await page.fill('#lgPass', pass);
  await page.click('#lgUp');
  await page.waitForFunction(() => __G.MENU.screen === 'title');
}

async function logIn(page, user, pass = 'secret-pass') {
  await page.fill('#lgUser', user);
  await page.fill('#lgPass', pass);
  await page.click('#lgIn');
  await page.waitForFunction(() => __G.MENU.screen === 'title');
}

const note = (page, id) => page.textContent('#' + id);

// The first page creates a party, the second joins it by its code, and the leader starts the run.
async function startParty(a, b) {
  await a.page.evaluate(() => __G.goScreen('mp'));
  await a.page.click('#mpCreate');
  await a.page.waitForFunction(() => __G.NET.party);
  const code = await a.page.textContent('#lbCode');
  await b.page.evaluate(() => __G.goScreen('code'));
  await b.page.fill('#codeIn', code);
  await b.page.click('#codeGo');
  await a.page.waitForFunction(() => __G.NET.party.members.length === 2);
  await a.page.click('#lbStart');
  for (const p of [a.page, b.page]) await p.waitForFunction(() => __G.NET.run && __G.state === 'play');
}

test('sign up, reload and resume, achievements kept and shared, log out', async () => {
  const server = await startServer();
  try {
    const { page, errors } = await device(server.ws);
    // Refusals before anything is sent.
    await page.fill('#lgUser', 'ab');
    await page.fill('#lgPass', 'secret-pass');
    await page.click('#lgIn');
    assert.equal(await note(page, 'lgMsg'), 'Usernames are 3-16 letters, numbers or _.');
    await signUp(page, 'ann_1');
    assert.equal(await page.textContent('#acctName'), 'ann_1');
    assert.equal(await page.textContent('#acctState'), 'online');
    assert.equal(await page.evaluate(() => __G.ach('harmless')), true);
    assert.equal(await page.textContent('.toast[data-ach="harmless"] b'), 'Harmless Prank');

    await page.reload();
    await page.waitForFunction(() => __G.ready && __G.NET.status === 'online');
    await page.waitForFunction(() => document.getElementById('acctName').textContent === 'ann_1');
    assert.equal(await page.evaluate(() => __G.MENU.screen), 'title', 'a saved login opens on the title');
    assert.ok(await page.evaluate(() => __G.hasAch('harmless')));
    assert.ok(!(await page.evaluate(() => localStorage.getItem('drevmoor-login'))).includes('secret-pass'),
      'the password is never stored');

    // Another device of the same account finds the achievement there once logged in.
    const other = await device(server.ws);
    await logIn(other.page, 'ann_1');
    await other.page.waitForFunction(() => __G.hasAch('harmless'));

    await page.evaluate(() => __G.logout(false));
    assert.equal(await page.textContent('#acctName'), 'GUEST');
    assert.equal(await page.evaluate(() => localStorage.getItem('drevmoor-login')), null);
    assert.deepEqual(errors, []);
  } finally {
    await server.stop();
  }
});

test('parties: create, list, join by code, settings by the leader only, kick and leave', async () => {
  const server = await startServer();
  try {
    const a = await device(server.ws);
    const b = await device(server.ws);
    await signUp(a.page, 'leader_a');
    await signUp(b.page, 'member_b');

    await a.page.click('section[data-s=title] [data-go=play]');
    await a.page.click('section[data-s=play] [data-go=mp]');
    await a.page.click('#mpCreate');
    await a.page.waitForFunction(() => __G.MENU.screen === 'lobby' && __G.NET.party);
    const code = await a.page.textContent('#lbCode');
    assert.match(code, /^[A-Z0-9]{4,12}$/);
    assert.equal(await note(a.page, 'lbMsg'), 'Waiting for players (you can also start alone).');

    await b.page.evaluate(() => __G.goScreen('list'));
    await b.page.waitForFunction((c) => document.getElementById('plist').textContent.includes('leader_a'), code);
    assert.match(await b.page.textContent('#plist'), /PARTY · 1 \/ 4 · NORMAL · SCHOOL/);

    await b.page.evaluate(() => __G.goScreen('code'));
    await b.page.fill('#codeIn', 'AB-12');
    await b.page.click('#codeGo');
    assert.equal(await note(b.page, 'codeMsg'), 'Codes are 4-12 letters or numbers.');
    await b.page.fill('#codeIn', `  ${code.toLowerCase()} `);
    await b.page.click('#codeGo');
    await b.page.waitForFunction(() => __G.MENU.screen === 'lobby');
    await a.page.waitForFunction(() => document.getElementById('lbCount').textContent === '2 / 4');
    assert.equal(await note(b.page, 'lbMsg'), 'Waiting for the leader to start…');
    assert.ok(await b.page.isHidden('#lbStart'), 'no START for a member');
    assert.match(await b.page.textContent('#lbOpts'), /Public party\. The leader picks the settings\./);

    await a.page.click('#lbOpts .opts >> text=2');
    await b.page.waitForFunction(() => document.getElementById('lbCount').textContent === '2 / 2');
    await a.page.click('#lbMembers .row:has-text("member_b") >> text=KICK');
    await b.page.waitForFunction(() => __G.MENU.screen === 'mp');
    assert.equal(await note(b.page, 'mpMsg'), 'You were kicked from the party.');

    await b.page.evaluate(() => __G.goScreen('code'));
    await b.page.fill('#codeIn', code);
    await b.page.click('#codeGo');
    await b.page.waitForFunction(() => __G.MENU.screen === 'lobby');
    await a.page.click('#lbLeave');
    await b.page.waitForFunction(() => __G.MENU.screen === 'mp');
    assert.equal(await note(b.page, 'mpMsg'), 'The leader left, so the party closed.');
    assert.deepEqual([...a.errors, ...b.errors], []);
  } finally {
    await server.stop();
  }
});

test('a party run: moves, a shared pick-up, a catch, spectating, the end, and the server lost and back', async () => {
  const port = await freePort();
  const data = tempDir();
  let server = await startServer(['--port', String(port)], { data });
  try {
    const url = `ws://127.0.0.1:${port}/ws`;
    const a = await device(url);
    const b = await device(url);
    await signUp(a.page, 'host_a');
    await signUp(b.page, 'guest_b');
    await startParty(a, b);
    for (const p of [a.page, b.page]) {
      assert.equal(await p.textContent('#msgTitle'), 'THE RUN HAS STARTED');
      await p.evaluate(() => { for (const e of __G.ents) e.blind = 1e9; });
    }
    assert.equal(await a.page.evaluate(() => __G.NET.host), true);
    assert.equal(await b.page.evaluate(() => __G.NET.host), false);
    assert.deepEqual(await a.page.evaluate(() => __G.items.map((i) => [i.id, i.type, i.x, i.y])),
      await b.page.evaluate(() => __G.items.map((i) => [i.id, i.type, i.x, i.y])), 'the same scatter');

    // The guest walks; the host sees it there after a short wait.
    await b.page.evaluate(() => { __G.P.x = 12.5; __G.P.y = 15.5; });
    await a.page.waitForFunction(() => Math.abs(__G.PLAYERS[1].x - 12.5) < 0.2, null, { timeout: 8000 });

    // The guest takes a piece of rust: once, for everyone.
    await b.page.evaluate(() => {
      __G.uiPause = false;
      const r = __G.rusts[0];
      __G.P.x = r.x - 0.9; __G.P.y = r.y; __G.P.a = 0;
    });
    await b.page.waitForFunction(() => __G.interactT.kind === 'rust');
    await b.page.evaluate(() => __G.interact());
    for (const p of [a.page, b.page]) await p.waitForFunction(() => __G.got === 1 && __G.rusts[0].taken);

    // The host's entity catches the guest: the guest's scare, then spectating the host.
    await a.page.evaluate(() => {
      const g = __G.PLAYERS[1], e = __G.ents[0];
      e.x = g.x; e.y = g.y; e.blind = 0; e.state = 2; e.tgt = 1;
    });
    await b.page.waitForFunction(() => __G.ME.s === 'scare', null, { timeout: 8000 });
    // Game time runs slower than the clock when frames come slowly (a step is at most 50 ms): generous waits.
    await b.page.waitForFunction(() => __G.ME.s === 'dead', null, { timeout: 15000 });
    await b.page.waitForFunction(() => document.getElementById('specTxt').textContent === 'SPECTATING HOST_A');

    // The host's page goes into hiding and draws no frames; its small timer keeps the entities moving for everyone.
    await a.page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      window.requestAnimationFrame = () => 0;
      for (const e of __G.ents) { e.wait = 0; e.hold = 0; }
    });
    const hostClock = await a.page.evaluate(() => __G.clock);
    const seen = await b.page.evaluate(() => __G.ents.map((e) => [e.x, e.y]));
    await a.page.waitForTimeout(2000);
    const went = (await a.page.evaluate(() => __G.clock)) - hostClock;
    assert.ok(went > 1, `the hidden host's run went on: ${went} s of game time in 2 s`);
    await b.page.waitForFunction((s) => __G.ents.some((e, i) => Math.hypot(e.x - s[i][0], e.y - s[i][1]) > 0.5), seen,
      { timeout: 10000 });

    // The server goes away mid-run and comes back: the run ends, and the pages connect again on their own.
    await server.stop();
    for (const p of [a.page, b.page]) {
      await p.waitForFunction(() => __G.MENU.screen === 'msg' && !__G.NET.run);
      assert.equal(await p.textContent('#msgTitle'), 'CONNECTION LOST');
      assert.equal(await p.textContent('#msgSub'), 'You are back at the main menu.');
    }
    server = await startServer(['--port', String(port)], { data });
    await a.page.waitForFunction(() => __G.NET.status === 'online', null, { timeout: 8000 });
    await a.page.waitForFunction(() => document.getElementById('acctName').textContent === 'host_a');
    assert.deepEqual([...a.errors, ...b.errors], []);
  } finally {
    await server.stop();
  }
});

test('a run ends for everyone when nobody is left in it', async () => {
  const server = await startServer();
  try {
    const a = await device(server.ws);
    const b = await device(server.ws);
    await signUp(a.page, 'end_a');
    await signUp(b.page, 'end_b');
    await startParty(a, b);
    await b.page.evaluate(() => { __G.uiPause = false; __G.escapeSchool(); });
    await a.page.waitForFunction(() => __G.PLAYERS[1].s === 'escaped');
    await a.page.evaluate(() => { __G.uiPause = false; __G.escapeSchool(); });
    for (const p of [a.page, b.page]) {
      await p.waitForFunction(() => document.getElementById('msgTitle').textContent === 'RUN OVER', null, { timeout: 8000 });
      assert.equal(await p.evaluate(() => document.getElementById('msgSub').innerText),
        'end_a \u2014 ESCAPED\nend_b \u2014 ESCAPED');
    }
    await b.page.click('#msgBtns .item >> text=BACK TO THE PARTY');
    await b.page.waitForFunction(() => __G.MENU.screen === 'lobby');
    assert.deepEqual([...a.errors, ...b.errors], []);
  } finally {
    await server.stop();
  }
});
