// The limits against the real server: oversized and binary frames, floods, silent and half-open peers,
// slow readers, connections and parties per address; the other players go on unaffected each time.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import WebSocket from 'ws';
import { startServer, Client, player } from './harness.mjs';

const servers = [];
async function serverWith(args) {
  const s = await startServer(args);
  servers.push(s);
  return s;
}
after(() => Promise.all(servers.map((s) => s.stop())));

// A party of two in a run, to check that the other players still relay.
async function pair(server) {
  const host = await player(server, 'ph');
  host.send({ t: 'pcreate', set: { map: 'school', diff: 'normal', limit: 4, priv: false } });
  const { p } = await host.next('party');
  const guest = await player(server, 'pg');
  guest.send({ t: 'pjoin', code: p.code });
  await guest.next('party');
  await host.drain();
  return { host, guest, code: p.code };
}

async function stillRelays(host, guest) {
  guest.send({ t: 'rel', to: 'host', d: { k: 'pick', kind: 'item', id: 1 } });
  assert.equal((await host.next('rel')).from, guest.cid);
}

async function logShows(server, pattern, ms = 5000) {
  for (let waited = 0; waited < ms; waited += 50) {
    if (pattern.test(server.log())) return true;
    await sleep(50);
  }
  return false;
}

test('an oversized message closes only its own connection; a binary one gets err', async () => {
  const server = await serverWith(['--max-message', '4096']);
  const { host, guest } = await pair(server);
  const sender = await player(server, 'big');
  sender.send(JSON.stringify({ t: 'save', data: { pad: 'x'.repeat(5000) } }));
  assert.equal(await sender.closed, 1009);
  await stillRelays(host, guest);

  const bin = await Client.hello(server);
  bin.socket.send(Buffer.from([1, 2, 3]), { binary: true });
  assert.deepEqual(await bin.next('err'), { t: 'err', msg: 'text' });
  bin.send({ t: 'hello' });
  assert.equal((await bin.next('welcome')).cid, bin.cid);
  await Promise.all([host, guest, bin].map((c) => c.close()));
});

test('a flood is cut to the rate with err rate; the others are served', async () => {
  const server = await serverWith(['--rate', '20', '--burst', '40']);
  const { host, guest } = await pair(server);
  const flooder = await Client.hello(server);
  await sleep(2100);  // the burst allowance refills
  for (let i = 0; i < 400; i += 1) flooder.send({ t: 'hello' });
  await flooder.next('err');
  await sleep(300);
  const welcomes = flooder.inbox.filter((m) => m.t === 'welcome').length;
  assert.ok(welcomes >= 40 && welcomes < 100, `answered ${welcomes} of 400`);
  assert.ok(flooder.inbox.every((m) => m.t === 'welcome' || (m.t === 'err' && m.msg === 'rate')));
  await stillRelays(host, guest);
  await Promise.all([host, guest, flooder].map((c) => c.close()));
});

test('pings keep a live peer; a peer that answers nothing is closed after the silence limit', async () => {
  const server = await serverWith(['--ping', '250', '--silence', '1000']);
  const live = await Client.hello(server);
  let pings = 0;
  live.socket.on('ping', () => (pings += 1));
  const silent = await Client.hello(server);
  silent.socket.pause();  // reads nothing, so answers no ping
  assert.ok(await logShows(server, new RegExp(`drop cid=${silent.cid} why=silent`)), server.log());
  await sleep(1200);  // longer than the silence limit
  live.send({ t: 'hello' });
  assert.equal((await live.next('welcome')).cid, live.cid);
  assert.ok(pings >= 3, `pings ${pings}`);
  assert.ok(!server.log().includes(`drop cid=${live.cid}`));
  await live.close();
});

test('a half-open connection that never finishes its request is closed', async () => {
  const server = await serverWith(['--request-timeout', '500']);
  const { Socket } = await import('node:net');
  const s = new Socket();
  await new Promise((done) => s.connect(server.port, '127.0.0.1', done));
  s.write('GET /status HTTP/1.1\r\nHost: x\r\n');  // the header never ends
  const closed = new Promise((done) => s.on('close', done));
  const raced = await Promise.race([closed.then(() => 'closed'), sleep(5000).then(() => 'open')]);
  assert.equal(raced, 'closed');
});

test('a reader that cannot keep up is dropped; the other member gets every message', async () => {
  const server = await serverWith(['--rate', '100000', '--burst', '100000', '--queue-messages', '16', '--queue-bytes', '65536']);
  const { host, guest, code } = await pair(server);
  const slow = await player(server, 'sl');
  slow.send({ t: 'pjoin', code });
  await slow.next('party');
  await Promise.all([host.drain(), guest.drain()]);
  slow.socket.pause();
  // Sent in steps that the reading member takes in full before the next, so only the paused one falls behind.
  const steps = 200, step = 20;
  const pad = 'y'.repeat(3000);
  for (let i = 0; i < steps * step; i += step) {
    for (let j = i; j < i + step; j += 1) host.send({ t: 'rel', to: 'others', d: { k: 'st', i: j, pad } });
    for (let j = i; j < i + step; j += 1) assert.equal((await guest.next('rel')).d.i, j);
  }
  assert.ok(await logShows(server, new RegExp(`drop cid=${slow.cid} why=slow-reader`)), server.log());
  await stillRelays(host, guest);
  await Promise.all([host, guest].map((c) => c.close()));
});

test('connections and parties per address are limited; other addresses still get in', async () => {
  const server = await serverWith(['--connections-per-address', '3', '--parties-per-address', '2']);
  const held = [await player(server, 'ca'), await player(server, 'cb'), await player(server, 'cc')];
  const refused = new WebSocket(server.ws);
  const status = await new Promise((done) => refused.on('unexpected-response', (req, res) => done(res.statusCode)));
  assert.equal(status, 503);
  const elsewhere = await Client.hello(server, { localAddress: '127.0.0.2' });
  assert.match(elsewhere.cid, /^[a-z0-9]{12}$/);

  const words = [];
  for (const c of held) {
    c.send({ t: 'pcreate', set: { map: 'school', diff: 'normal', limit: 4, priv: false } });
    words.push((await c.next((m) => m.t === 'party' || m.t === 'perr')).t);
  }
  assert.deepEqual(words, ['party', 'party', 'perr']);
  await Promise.all([...held, elsewhere].map((c) => c.close()));
});
