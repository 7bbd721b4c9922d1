// Runs the real drevmoor-server on a free loopback port with a fresh data folder, and WebSocket clients
// that keep every message they receive so that a test can wait for the next one of a kind.
import { spawn } from 'node:child_process';
import { after } from 'node:test';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import WebSocket from 'ws';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const SERVER = process.env.DREVMOOR_SERVER || join(ROOT, 'build/native/server/drevmoor-server');
const WAIT_MS = 5000;

export function tempDir() {
  return mkdtempSync(join(tmpdir(), 'dm-server-'));
}

// A small game document with a version marker, as the assembled one carries it.
export function writeDocument(dir, version, filler = '') {
  const path = join(dir, `game-${version}.html`);
  writeFileSync(path, `<!doctype html><script>const VERSION = '${version}';</script>${filler}\n`);
  return path;
}

// Servers that a failed test left running are ended after the file's tests, so the process can finish.
const running = new Set();
after(() => running.forEach((proc) => proc.kill('SIGKILL')));

// Starts the server; resolves once it logs the port it listens on.
export async function startServer(args = [], { data = tempDir() } = {}) {
  const proc = spawn(SERVER, ['--bind', '127.0.0.1', '--port', '0', '--data', data, ...args], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  running.add(proc);
  let log = '';
  // 'close' comes after the output has been read to its end.
  const exited = new Promise((done) =>
    proc.on('close', (code, signal) => {
      running.delete(proc);
      done({ code, signal });
    }),
  );
  const port = await new Promise((done, fail) => {
    const timer = setTimeout(() => fail(new Error(`server did not start:\n${log}`)), WAIT_MS);
    proc.stdout.on('data', (chunk) => {
      log += chunk;
      const m = /listening .*port=(\d+)/.exec(log);
      if (m) {
        clearTimeout(timer);
        done(Number(m[1]));
      }
    });
    proc.stderr.on('data', (chunk) => (log += chunk));
    exited.then(() => fail(new Error(`server exited:\n${log}`)));
  });
  return {
    port,
    data,
    http: `http://127.0.0.1:${port}`,
    ws: `ws://127.0.0.1:${port}/ws`,
    log: () => log,
    exited,
    async stop() {
      if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGTERM');
      return exited;
    },
  };
}

export class Client {
  constructor(socket) {
    this.socket = socket;
    this.inbox = [];
    this.waiters = [];
    this.closed = new Promise((done) => socket.on('close', (code) => done(code)));
    socket.on('message', (data, isBinary) => {
      let m;
      try {
        m = JSON.parse(isBinary ? '' : data.toString());
      } catch {
        m = { unparsed: data.toString() };
      }
      this.inbox.push(m);
      this.wake();
    });
  }

  static async open(server, options = {}) {
    const socket = new WebSocket(server.ws, options);
    const client = new Client(socket);
    await new Promise((done, fail) => {
      socket.once('open', done);
      socket.once('error', fail);
    });
    return client;
  }

  // A connection that has said hello and knows its id.
  static async hello(server, options) {
    const c = await Client.open(server, options);
    c.send({ t: 'hello', v: 'v4.1.0' });
    c.cid = (await c.next('welcome')).cid;
    return c;
  }

  send(m) {
    this.socket.send(typeof m === 'string' ? m : JSON.stringify(m));
  }

  wake() {
    for (const w of [...this.waiters]) {
      const i = this.inbox.findIndex(w.match);
      if (i >= 0) {
        this.waiters.splice(this.waiters.indexOf(w), 1);
        clearTimeout(w.timer);
        w.done(this.inbox.splice(i, 1)[0]);
      }
    }
  }

  // The first message not yet taken whose type is t (or which the function accepts).
  next(t, ms = WAIT_MS) {
    const match = typeof t === 'function' ? t : (m) => m.t === t;
    return new Promise((done, fail) => {
      const w = { match, done };
      w.timer = setTimeout(() => {
        this.waiters.splice(this.waiters.indexOf(w), 1);
        fail(new Error(`no ${typeof t === 'string' ? t : 'matching message'}; inbox: ${JSON.stringify(this.inbox)}`));
      }, ms);
      this.waiters.push(w);
      this.wake();
    });
  }

  // Everything that arrived before the answer to a request sent now. The server handles messages one at a
  // time, so whatever an earlier exchange sent this client is already ahead of that answer.
  async drain() {
    this.send({ t: 'plist' });
    await this.next('plist');
    return this.inbox.splice(0);
  }

  close() {
    this.socket.close();
    return this.closed;
  }
}

let names = 0;
// A fresh account name per call: 3-16 letters, digits or underscores.
export function newName(prefix = 'p') {
  names += 1;
  return `${prefix}${process.pid % 10000}_${names}`.slice(0, 16);
}

// A connection logged in to a new account.
export async function player(server, prefix, options) {
  const c = await Client.hello(server, options);
  c.user = newName(prefix);
  c.send({ t: 'signup', user: c.user, pass: 'secret-pass' });
  const auth = await c.next('auth');
  if (!auth.ok) throw new Error(`signup failed: ${JSON.stringify(auth)}`);
  c.token = auth.token;
  return c;
}
