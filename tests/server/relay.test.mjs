// The relay of a party run against the real server: host, others and one member; from set by the server,
// d passed on as sent; never back to the sender, never into another party.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, player } from './harness.mjs';

let server, host, a, b, stranger, strangerHost;
before(async () => {
  server = await startServer();
  host = await player(server, 'rh');
  host.send({ t: 'pcreate', set: { map: 'school', diff: 'normal', limit: 4, priv: false } });
  const { p } = await host.next('party');
  a = await player(server, 'ra');
  b = await player(server, 'rb');
  for (const m of [a, b]) {
    m.send({ t: 'pjoin', code: p.code });
    await m.next('party');
  }
  strangerHost = await player(server, 'sh');
  strangerHost.send({ t: 'pcreate', set: { map: 'school', diff: 'normal', limit: 4, priv: false } });
  const other = (await strangerHost.next('party')).p;
  stranger = await player(server, 'sx');
  stranger.send({ t: 'pjoin', code: other.code });
  await stranger.next('party');
  host.send({ t: 'pstart' });
  for (const c of [host, a, b]) await c.next('start');
  for (const c of [host, a, b, strangerHost, stranger]) await c.drain();
});
after(async () => {
  for (const c of [host, a, b, stranger, strangerHost]) await c.close();
  await server.stop();
});

const st = { k: 'st', x: 12.34, y: 5.67, a: -3.1, p: 0.3, l: 1, s: 'alive', h: 0 };
const snap = { k: 'snap', e: [[1.5, 2.25, 2, 'someone', 0], [0, 0, 4, 0, 1], [9.99, 1e-7, 7, 0, 0]] };
const odd = { k: 'took', kind: 'rust', id: 3, by: 'me', n: 2, text: '"quoted" <tag> \u00e9\u{1F600}', nested: { deep: [null, true, {}] } };

// [sender, to, d, who must get it]
const cases = () => [
  ['guest to host', a, 'host', { k: 'pick', kind: 'rust', id: 4 }, [host]],
  ['host to others', host, 'others', snap, [a, b]],
  ['guest to others', b, 'others', st, [host, a]],
  ['host to one member', host, () => a.cid, { k: 'caught', e: 0 }, [a]],
  ['guest to another guest', a, () => b.cid, odd, [b]],
  ['host to host', host, 'host', { k: 'spot' }, []],
  ['to itself', a, () => a.cid, { k: 'spot' }, []],
  ['into another party', a, () => stranger.cid, { k: 'grab', e: 2 }, []],
  ['to nobody', a, 'nobody', { k: 'spot' }, []],
];

test('each relay reaches exactly its recipients with from set and d unchanged', async () => {
  for (const [name, sender, to, d, recipients] of cases()) {
    sender.send({ t: 'rel', to: typeof to === 'function' ? to() : to, d });
    for (const r of recipients) assert.deepEqual(await r.next('rel'), { t: 'rel', from: sender.cid, d }, name);
    for (const c of [host, a, b, stranger, strangerHost]) {
      const stray = (await c.drain()).filter((m) => m.t === 'rel');
      assert.deepEqual(stray, [], `${name}: nothing else for ${c.user}`);
    }
  }
});

test('a relay that is not addressable is refused with err', async () => {
  const refusals = [
    [{ t: 'rel', to: 'others', d: 'text' }, 'bad'],
    [{ t: 'rel', to: 'others', d: [1, 2] }, 'bad'],
    [{ t: 'rel', to: 'others' }, 'bad'],
    [{ t: 'rel', to: 'nobody', d: { k: 'st' } }, 'to'],
  ];
  for (const [message, word] of refusals) {
    a.send(message);
    assert.deepEqual(await a.next('err'), { t: 'err', msg: word }, JSON.stringify(message));
  }
  for (const c of [host, b]) assert.deepEqual(await c.drain(), []);
});

test('the sender cannot set from: the server writes its own', async () => {
  b.send({ t: 'rel', to: 'host', from: host.cid, d: { k: 'saved', e: 1 } });
  assert.equal((await host.next('rel')).from, b.cid);
});
