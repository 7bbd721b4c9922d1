// Parties against the real server: create, list, join by id and code, settings, kick, leave, start and
// back to the lobby, the error words, and the leader-only rules.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, Client, player } from './harness.mjs';

const DEFAULT_SET = { map: 'school', diff: 'normal', limit: 4, priv: false };

let server;
before(async () => {
  server = await startServer(['--parties-per-address', '50']);
});
after(() => server.stop());

// A leader with a fresh party, and its first record.
async function party(prefix = 'ld', set = DEFAULT_SET) {
  const leader = await player(server, prefix);
  leader.send({ t: 'pcreate', set });
  const { p } = await leader.next('party');
  return { leader, p };
}

async function joined(p, prefix = 'mb') {
  const m = await player(server, prefix);
  m.send({ t: 'pjoin', code: p.code });
  await m.next('party');
  return m;
}

test('create answers the whole record with a code of the server choosing', async () => {
  const { leader, p } = await party();
  assert.match(p.code, /^[A-Z0-9]{4,12}$/);
  assert.deepEqual(p, { code: p.code, host: leader.cid, members: [{ cid: leader.cid, name: leader.user }], set: DEFAULT_SET });
  await leader.close();
});

test('joins by id and by code reach every member with the new record', async () => {
  const { leader, p } = await party();
  const lister = await Client.hello(server);
  lister.send({ t: 'plist' });
  const entry = (await lister.next('plist')).list.find((e) => e.host === leader.user);
  assert.deepEqual(Object.keys(entry).sort(), ['diff', 'host', 'id', 'limit', 'n']);
  assert.deepEqual([entry.n, entry.limit, entry.diff], [1, 4, 'normal']);

  const byId = await player(server, 'ji');
  byId.send({ t: 'pjoinid', id: entry.id });
  const byCode = await player(server, 'jc');
  byCode.send({ t: 'pjoin', code: p.code });
  const names = [leader.user, byId.user, byCode.user];
  for (const c of [leader, byId, byCode]) {
    const record = (await c.next((m) => m.t === 'party' && m.p.members.length === 3)).p;
    assert.deepEqual(record.members.map((m) => m.name), names);
    assert.deepEqual(record.members.map((m) => m.cid), [leader.cid, byId.cid, byCode.cid]);
    assert.equal(record.host, leader.cid);
  }
  await Promise.all([leader, byId, byCode, lister].map((c) => c.close()));
});

test('private and started parties stay off the public list', async () => {
  const open = await party('op');
  const priv = await party('pv', { ...DEFAULT_SET, priv: true });
  const started = await party('st');
  started.leader.send({ t: 'pstart' });
  await started.leader.next('start');
  const c = await Client.hello(server);
  c.send({ t: 'plist' });
  const hosts = (await c.next('plist')).list.map((e) => e.host);
  assert.ok(hosts.includes(open.leader.user));
  assert.ok(!hosts.includes(priv.leader.user));
  assert.ok(!hosts.includes(started.leader.user));
  await Promise.all([open.leader, priv.leader, started.leader, c].map((x) => x.close()));
});

test('refusals answer perr with the error words', async () => {
  const { leader, p } = await party();
  const other = await party('ot');
  const full = await party('fu', { ...DEFAULT_SET, limit: 2 });
  const fullMember = await joined(full.p);
  const playing = await party('pl');
  playing.leader.send({ t: 'pstart' });
  await playing.leader.next('start');
  const guest = await Client.hello(server);
  const member = await joined(p);
  const asker = await player(server, 'as');
  const everyone = [leader, member, asker, other.leader, full.leader, fullMember, playing.leader];
  await Promise.all(everyone.map((c) => c.drain()));

  const cases = [
    [guest, { t: 'pcreate', set: DEFAULT_SET }, 'login'],
    [guest, { t: 'pjoin', code: p.code }, 'login'],
    [asker, { t: 'pjoin', code: 'ZZZZZZZZZZZZ' }, 'code'],
    [asker, { t: 'pjoinid', id: 'nosuch' }, 'code'],
    [asker, { t: 'pjoin', code: 'AB1' }, 'badcode'],
    [asker, { t: 'pjoin', code: 'ab12' }, 'badcode'],
    [asker, { t: 'pjoin', code: full.p.code }, 'full'],
    [asker, { t: 'pjoin', code: playing.p.code }, 'started'],
    [member, { t: 'pjoin', code: p.code }, 'same'],
    [asker, { t: 'pcreate', set: { ...DEFAULT_SET, diff: 'hard' } }, 'lock'],
    [asker, { t: 'pcreate', set: { ...DEFAULT_SET, limit: 9 } }, 'bad'],
    [leader, { t: 'pset', set: { code: other.p.code } }, 'taken'],
    [leader, { t: 'pset', set: { code: 'AB-12' } }, 'badcode'],
    [leader, { t: 'pset', set: { diff: 'hard' } }, 'lock'],
    [leader, { t: 'pset', set: { diff: 'easy' } }, 'bad'],
    [leader, { t: 'pset', set: { limit: 5 } }, 'bad'],
    [leader, { t: 'pset', set: { limit: 2, priv: true } }, 'bad'],
    [full.leader, { t: 'pset', set: { limit: 1 } }, 'bad'],
    [member, { t: 'pset', set: { limit: 2 } }, 'leader'],
    [member, { t: 'pkick', cid: leader.cid }, 'leader'],
    [member, { t: 'pstart' }, 'leader'],
    [asker, { t: 'pstart' }, 'party'],
    [playing.leader, { t: 'pstart' }, 'started'],
  ];
  for (const [client, message, word] of cases) {
    client.send(message);
    assert.deepEqual(await client.next('perr'), { t: 'perr', msg: word }, JSON.stringify(message));
  }
  // None of the refusals changed a party: nobody got a record.
  for (const c of everyone)
    assert.deepEqual((await c.drain()).filter((m) => m.t === 'party'), [], c.user);
  await Promise.all(
    [leader, member, asker, guest, other.leader, full.leader, fullMember, playing.leader].map((c) => c.close()),
  );
});

test('Hard is open to a leader whose stored profile escaped on Normal', async () => {
  const { leader } = await party();
  leader.send({ t: 'save', data: { ach: { dismissed: 1 }, secret: null, rot: 0 } });
  leader.send({ t: 'pset', set: { diff: 'hard' } });
  assert.equal((await leader.next('party')).p.set.diff, 'hard');
  await leader.close();
});

test('the leader changes one setting at a time; every member gets the record', async () => {
  const { leader, p } = await party();
  const member = await joined(p);
  await leader.next('party');
  const changes = [
    [{ limit: 3 }, (r) => r.set.limit === 3],
    [{ priv: true }, (r) => r.set.priv === true],
    [{ code: 'MYCODE12' }, (r) => r.code === 'MYCODE12'],
  ];
  for (const [set, check] of changes) {
    leader.send({ t: 'pset', set });
    for (const c of [leader, member]) assert.ok(check((await c.next('party')).p), JSON.stringify(set));
  }
  const late = await player(server, 'lt');
  late.send({ t: 'pjoin', code: p.code });
  assert.equal((await late.next('perr')).msg, 'code');
  late.send({ t: 'pjoin', code: 'MYCODE12' });
  assert.equal((await late.next('party')).p.members.length, 3);
  await Promise.all([leader, member, late].map((c) => c.close()));
});

test('kick sends kicked to the member and the record to the rest', async () => {
  const { leader, p } = await party();
  const a = await joined(p, 'ka');
  const b = await joined(p, 'kb');
  await Promise.all([leader, a, b].map((c) => c.drain()));
  leader.send({ t: 'pkick', cid: a.cid });
  assert.deepEqual(await a.next('kicked'), { t: 'kicked' });
  for (const c of [leader, b]) {
    const r = (await c.next((m) => m.t === 'party' && m.p.members.length === 2)).p;
    assert.deepEqual(r.members.map((m) => m.cid), [leader.cid, b.cid]);
  }
  a.send({ t: 'rel', to: 'others', d: { k: 'st' } });
  assert.deepEqual(await a.next('err'), { t: 'err', msg: 'party' });
  await Promise.all([leader, a, b].map((c) => c.close()));
});

test('a member leaving or disconnecting updates the rest; the leader leaving ends the party with why host', async () => {
  const { leader, p } = await party();
  const a = await joined(p, 'la');
  const b = await joined(p, 'lb');
  const c = await joined(p, 'lc');
  await Promise.all([leader, c].map((x) => x.drain()));
  a.send({ t: 'pleave' });
  await b.close();
  for (const x of [leader, c]) await x.next((m) => m.t === 'party' && m.p.members.length === 2);
  leader.send({ t: 'pleave' });
  assert.deepEqual(await c.next((m) => m.t === 'party' && m.p === null), { t: 'party', p: null, why: 'host' });
  c.send({ t: 'pjoin', code: p.code });
  assert.equal((await c.next('perr')).msg, 'code');
  await Promise.all([leader, a, c].map((x) => x.close()));
});

test('start goes to every member with the host, members, settings and a seed; pend returns to the lobby', async () => {
  const { leader, p } = await party('sl', { ...DEFAULT_SET, limit: 3 });
  const a = await joined(p, 'sa');
  leader.send({ t: 'pstart' });
  const starts = [await leader.next('start'), await a.next('start')];
  const members = [{ cid: leader.cid, name: leader.user }, { cid: a.cid, name: a.user }];
  for (const s of starts) {
    assert.deepEqual(Object.keys(s).sort(), ['host', 'members', 'seed', 'set', 't']);
    assert.deepEqual([s.host, s.members, s.set], [leader.cid, members, { ...DEFAULT_SET, limit: 3 }]);
    assert.ok(Number.isInteger(s.seed) && s.seed >= 0 && s.seed < 2 ** 32);
  }
  assert.equal(starts[0].seed, starts[1].seed);

  const late = await player(server, 'sz');
  late.send({ t: 'pjoin', code: p.code });
  assert.equal((await late.next('perr')).msg, 'started');
  a.send({ t: 'pend' });  // only the host ends a run
  late.send({ t: 'pjoin', code: p.code });
  assert.equal((await late.next('perr')).msg, 'started');
  leader.send({ t: 'pend' });
  // The leader's pend and the late join travel on two connections, so the join may still find the run going: it is
  // asked again until the party is back in its lobby.
  let back = null;
  for (let tries = 0; !back && tries < 40; tries++) {
    late.send({ t: 'pjoin', code: p.code });
    const m = await late.next((x) => x.t === 'party' || x.t === 'perr');
    if (m.t === 'party') back = m;
    else {
      assert.equal(m.msg, 'started');
      await new Promise((done) => setTimeout(done, 50));
    }
  }
  assert.equal(back.p.members.length, 3);
  leader.send({ t: 'pstart' });
  const again = await late.next('start');
  assert.equal(again.members.length, 3);
  await Promise.all([leader, a, late].map((c) => c.close()));
});

test('a member leaving mid-run still reaches the others as a record', async () => {
  const { leader, p } = await party();
  const a = await joined(p, 'ma');
  const b = await joined(p, 'mb');
  leader.send({ t: 'pstart' });
  for (const c of [leader, a, b]) await c.next('start');
  await Promise.all([leader, b].map((c) => c.drain()));
  await a.close();
  for (const c of [leader, b])
    assert.deepEqual((await c.next((m) => m.t === 'party' && m.p.members.length === 2)).p.members.map((m) => m.cid), [leader.cid, b.cid]);
  await Promise.all([leader, b].map((c) => c.close()));
});

test('signing in elsewhere takes the older connection out of its party', async () => {
  const { leader, p } = await party();
  const a = await joined(p, 'ra');
  const again = await Client.hello(server);
  again.send({ t: 'login', user: a.user, pass: 'secret-pass' });
  await again.next('auth');
  await a.next('replaced');
  assert.equal((await leader.next((m) => m.t === 'party' && m.p.members.length === 1)).p.host, leader.cid);
  again.send({ t: 'pjoin', code: p.code });
  assert.equal((await again.next('party')).p.members[1].cid, again.cid);
  await Promise.all([leader, a, again].map((c) => c.close()));
});
