// The launcher's updater against the real server: status, document and signature end with the server's
// document saved and in force; a tampered or foreign-signed document, or no newer one, changes nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { promisify } from 'node:util';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer, SERVER, tempDir, writeDocument } from './harness.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
// The launcher's own document store and updater, without its window.
const PROBE = process.env.DREVMOOR_UPDATE_PROBE || join(ROOT, 'build/native/launcher/tests/launcher_update_probe');

const run = promisify(execFile);
const dir = tempDir();
const key = join(dir, 'release.key');
const publicKey = execFileSync(SERVER, ['keygen', key]).toString().trim();
const foreignKey = join(dir, 'foreign.key');
execFileSync(SERVER, ['keygen', foreignKey]);
const embedded = writeDocument(dir, 'v4.1.0', 'built in');

// Each case: how the server is started, whether the launcher ends with the server's document, and the paths
// it asked for.
const ALL = ['/status', '/game.html', '/game.html.sig'];
const cases = [
  ['a newer signed document is taken', () => ['--doc', writeDocument(dir, 'v4.2.0', 'new'), '--key', key], true, ALL],
  ['an older signed document is followed too', () => ['--doc', writeDocument(dir, 'v4.0.0', 'old'), '--key', key], true, ALL],
  ['a document changed after signing is refused', () => {
    const doc = writeDocument(dir, 'v4.3.0', 'honest');
    execFileSync(SERVER, ['sign', key, doc]);
    writeFileSync(doc, readFileSync(doc, 'utf8').replace('honest', 'evil!!'));
    return ['--doc', doc];
  }, false, ALL],
  ['a document signed by another key is refused', () => ['--doc', writeDocument(dir, 'v4.4.0', 'other'), '--key', foreignKey], false, ALL],
  ['an unsigned document is refused', () => ['--doc', writeDocument(dir, 'v4.5.0', 'unsigned')], false, ['/status', '/game.html', '-']],
  ['the same version is not downloaded', () => ['--doc', writeDocument(dir, 'v4.1.0', 'same'), '--key', key], false, ['/status']],
  ['a server without a document offers nothing', () => [], false, ['/status']],
];

for (const [name, args, taken, asked] of cases) {
  test(name, async () => {
    const serverArgs = args();
    const server = await startServer(serverArgs);
    const saved = join(tempDir(), 'game.html');
    try {
      await run(PROBE, [embedded, saved, server.http, publicKey], { timeout: 30000 });
    } finally {
      await server.stop();
    }
    const offered = serverArgs[1];
    if (taken) {
      assert.deepEqual(readFileSync(saved), readFileSync(offered));
    } else {
      assert.equal(existsSync(saved), false);
    }
    assert.deepEqual([...server.log().matchAll(/http path=(\S+)/g)].map((m) => m[1]), asked);
  });
}
