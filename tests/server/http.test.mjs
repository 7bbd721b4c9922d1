// The HTTP side of the real server: update endpoints, the signed document, the download page and companion
// files; the keygen and sign commands; SIGTERM closing every WebSocket with a close frame.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createPublicKey, verify } from 'node:crypto';
import { readFileSync, writeFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { startServer, Client, SERVER, tempDir, writeDocument, player } from './harness.mjs';

const dir = tempDir();
let server, doc, publicHex;

function publicKey(hex) {
  return createPublicKey({ key: Buffer.from(`302a300506032b6570032100${hex}`, 'hex'), format: 'der', type: 'spki' });
}

before(async () => {
  doc = writeDocument(dir, 'v7.2.1', 'x'.repeat(300000));
  const keyFile = join(dir, 'update.key');
  publicHex = execFileSync(SERVER, ['keygen', keyFile]).toString().trim();
  server = await startServer(['--doc', doc, '--key', keyFile]);
});
after(() => server.stop());

test('keygen writes an owner-only key once and prints the public key; sign writes a verifiable signature', () => {
  const keyFile = join(dir, 'second.key');
  const pub = execFileSync(SERVER, ['keygen', keyFile]).toString().trim();
  assert.match(pub, /^[0-9a-f]{64}$/);
  assert.equal(statSync(keyFile).mode & 0o777, 0o600);
  assert.ok(!readFileSync(keyFile, 'utf8').includes(pub));
  assert.throws(() => execFileSync(SERVER, ['keygen', keyFile], { stdio: 'pipe' }));

  const other = writeDocument(dir, 'v1', 'body');
  execFileSync(SERVER, ['sign', keyFile, other]);
  const sig = readFileSync(`${other}.sig`);
  assert.equal(sig.length, 64);
  assert.ok(verify(null, readFileSync(other), publicKey(pub), sig));
  assert.ok(!verify(null, Buffer.from('tampered'), publicKey(pub), sig));
});

test('every path answers its file with its type', async () => {
  const cases = [
    ['/status', 200, 'application/json', (b) => assert.deepEqual(JSON.parse(b), { version: 'v7.2.1' })],
    ['/game.html', 200, 'text/html', (b) => assert.deepEqual(b, readFileSync(doc))],
    ['/game.html.sig', 200, 'application/octet-stream',
      (b) => assert.ok(verify(null, readFileSync(doc), publicKey(publicHex), b))],
    ['/', 200, 'text/html', (b) => assert.match(b.toString(), /href="game\.html"/)],
    ['/manifest.webmanifest', 200, 'application/manifest+json',
      (b) => assert.equal(JSON.parse(b).start_url, 'game.html')],
    ['/favicon.png', 200, 'image/png', (b) => assert.equal(b.readUInt32BE(16), 64)],
    ['/apple-touch-icon.png', 200, 'image/png', (b) => assert.equal(b.readUInt32BE(16), 180)],
    ['/sw.js', 200, 'text/javascript', (b) => assert.match(b.toString(), /addEventListener\('fetch'/)],
    ['/status?now=1', 200, 'application/json', (b) => assert.equal(JSON.parse(b).version, 'v7.2.1')],
    ['/nothing', 404, 'text/plain', () => {}],
    ['/ws', 404, 'text/plain', () => {}],
  ];
  for (const [path, status, type, check] of cases) {
    const res = await fetch(server.http + path);
    assert.equal(res.status, status, path);
    assert.ok(res.headers.get('content-type').startsWith(type), `${path}: ${res.headers.get('content-type')}`);
    check(Buffer.from(await res.arrayBuffer()));
  }
  const post = await fetch(`${server.http}/status`, { method: 'POST', body: '{}' });
  assert.equal(post.status, 405);
  const head = await fetch(`${server.http}/game.html`, { method: 'HEAD' });
  assert.equal(Number(head.headers.get('content-length')), statSync(doc).size);
});

test('without a document the status says "?" and there is no document to fetch', async () => {
  const bare = await startServer([]);
  assert.deepEqual(await (await fetch(`${bare.http}/status`)).json(), { version: '?' });
  assert.equal((await fetch(`${bare.http}/game.html`)).status, 404);
  assert.equal((await fetch(`${bare.http}/game.html.sig`)).status, 404);
  await bare.stop();
});

test('a signature written by sign beside the document is served when no key is given', async () => {
  const d = writeDocument(dir, 'v8', 'signed');
  execFileSync(SERVER, ['sign', join(dir, 'update.key'), d]);
  const s = await startServer(['--doc', d]);
  const sig = Buffer.from(await (await fetch(`${s.http}/game.html.sig`)).arrayBuffer());
  assert.ok(verify(null, readFileSync(d), publicKey(publicHex), sig));
  await s.stop();
});

test('SIGTERM closes every WebSocket with a close frame and ends the process cleanly', async () => {
  const s = await startServer([]);
  const a = await player(s, 'sg');
  const b = await Client.hello(s);
  const { code, signal } = await s.stop();
  assert.deepEqual([await a.closed, await b.closed], [1001, 1001]);
  assert.deepEqual([code, signal], [0, null]);
  assert.match(s.log(), /shutdown connections=2\n(.*close cid=.*\n){2}.*stopped\n$/);
});
