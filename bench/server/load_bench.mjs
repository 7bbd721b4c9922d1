// Load benchmark of drevmoor-server (not a test): N players on loopback in started parties of 4, each relaying
// "st" to the others 20 times a second. Per step it prints the relay latency's 50th and 99th percentile, the
// messages delivered per second, the server's CPU and memory, and the clients' worst event-loop delay (the
// clients run on worker threads, each with whole parties, and share the machine with the server). N doubles up to --max, or until the server falls behind (less
// than 90 % of the expected messages delivered); the largest N with the 99th percentile under 20 ms is
// printed last.
// node bench/server/load_bench.mjs [--server PATH] [--start N] [--max N] [--seconds S] [--workers W]
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { monitorEventLoopDelay } from 'node:perf_hooks';
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';
import WebSocket from 'ws';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const SERVER = arg('server', process.env.DREVMOOR_SERVER || join(ROOT, 'build/native/server/drevmoor-server'));
const START = Number(arg('start', 40));
const MAX = Number(arg('max', 2000));
const SECONDS = Number(arg('seconds', 6));
const WORKERS = Number(arg('workers', 2));
const WARMUP_MS = 1500;
const RATE = 20;          // "st" per second per player
const PARTY = 4;
const TARGET_P99_MS = 20;
const ADDRESSES = 200;    // loopback source addresses the players are spread over
const TICK_HZ = 100;      // clock ticks per second in /proc
const KEEPING_UP = 0.9;   // share of the expected deliveries below which the server counts as saturated

function startServer() {
  const proc = spawn(SERVER, ['--bind', '127.0.0.1', '--port', '0', '--data', mkdtempSync(join(tmpdir(), 'dm-bench-')),
    '--connections-per-address', '100000', '--parties-per-address', '100000'], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((done, fail) => {
    let log = '';
    proc.stdout.on('data', (chunk) => {
      log += chunk;
      const m = /listening .*port=(\d+)/.exec(log);
      if (m && !proc.port) {
        proc.port = Number(m[1]);
        log = '';
        done(proc);
      }
      if (log.length > 1 << 16) log = '';
    });
    proc.on('exit', () => fail(new Error('server exited')));
  });
}

function serverUsage(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kb = (key) => Number(new RegExp(`${key}:\\s+(\\d+)`).exec(status)[1]);
  return { cpu: (Number(stat[11]) + Number(stat[12])) / TICK_HZ, rss: kb('VmRSS') / 1024, peak: kb('VmHWM') / 1024 };
}

let made = 0;
async function connect(port) {
  const index = (made += 1) * 64 + workerData.index;
  const ws = new WebSocket(`ws://127.0.0.1:${port}/ws`, { localAddress: `127.0.1.${(index % ADDRESSES) + 1}` });
  const p = { ws, inbox: [], waiting: null, latencies: null };
  ws.on('message', (data) => {
    const m = JSON.parse(data);
    if (m.t === 'rel') {
      if (p.latencies) p.latencies.push(performance.now() - m.d.ts);
      return;
    }
    if (p.waiting && p.waiting.t === m.t) {
      const w = p.waiting;
      p.waiting = null;
      w.done(m);
    } else p.inbox.push(m);
  });
  await new Promise((done, fail) => {
    ws.once('open', done);
    ws.once('error', fail);
  });
  p.ask = (message, t) => new Promise((done) => {
    const i = p.inbox.findIndex((m) => m.t === t);
    if (i >= 0) return done(p.inbox.splice(i, 1)[0]);
    p.waiting = { t, done };
    if (message) ws.send(JSON.stringify(message));
  });
  p.cid = (await p.ask({ t: 'hello', v: 'bench' }, 'welcome')).cid;
  const auth = await p.ask({ t: 'signup', user: `b${process.pid % 1000}_${index}`, pass: 'benchmark' }, 'auth');
  if (!auth.ok) throw new Error(`signup refused: ${auth.err}`);
  return p;
}

// One started party of four: the leader creates and starts it, the others join by code.
async function party(port) {
  const members = await Promise.all(Array.from({ length: PARTY }, () => connect(port)));
  const [leader, ...rest] = members;
  const { p } = await leader.ask({ t: 'pcreate', set: { map: 'school', diff: 'normal', limit: PARTY, priv: true } }, 'party');
  for (const m of rest) await m.ask({ t: 'pjoin', code: p.code }, 'party');
  await Promise.all(members.map((m) => m.ask(m === leader ? { t: 'pstart' } : null, 'start')));
  return members;
}

function startSending(p) {
  const period = 1000 / RATE;
  setTimeout(() => {
    p.timer = setInterval(() => {
      p.ws.send(JSON.stringify({ t: 'rel', to: 'others', d: { k: 'st', x: 12.34, y: 5.67, a: 1.57, p: 0, l: 1, s: 'alive', h: 0, ts: performance.now() } }));
    }, period);
  }, Math.random() * period);
}

function percentile(sorted, q) {
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] : NaN;
}

// A worker: its own players, in whole parties, measured on its own clock.
async function worker() {
  const players = [];
  const lag = monitorEventLoopDelay({ resolution: 1 });
  parentPort.on('message', async (cmd) => {
    if (cmd.grow) {
      for (let i = 0; i < cmd.grow; i += 1) {
        const members = await party(workerData.port);
        members.forEach(startSending);
        players.push(...members);
      }
      parentPort.postMessage({ grown: true });
    } else if (cmd.measure) {
      players.forEach((p) => (p.latencies = []));
      lag.reset();
      lag.enable();
    } else if (cmd.collect) {
      lag.disable();
      const latencies = new Float64Array(players.flatMap((p) => p.latencies));
      players.forEach((p) => (p.latencies = null));
      parentPort.postMessage({ latencies, lag: lag.percentile(99) / 1e6 }, [latencies.buffer]);
    } else if (cmd.stop) {
      players.forEach((p) => {
        clearInterval(p.timer);
        p.ws.terminate();
      });
      parentPort.close();
    }
  });
}

function ask(w, cmd) {
  return new Promise((done) => {
    w.once('message', done);
    w.postMessage(cmd);
  });
}

async function main() {
  const server = await startServer();
  const workers = Array.from({ length: WORKERS }, (_, i) =>
    new Worker(fileURLToPath(import.meta.url), { workerData: { port: server.port, index: i }, argv: process.argv.slice(2) }));
  let parties = 0;
  let best = 0;
  console.log(`server ${SERVER}, parties of ${PARTY}, ${RATE} "st" per second per player, ${SECONDS} s per step, ${WORKERS} client threads`);
  console.log('players  delivered/s   p50 ms   p99 ms   server CPU %   RSS MB   peak MB   client lag p99 ms');
  try {
    for (let n = START; n <= MAX; n *= 2) {
      const want = Math.ceil(n / PARTY);
      await Promise.all(workers.map((w, i) => {
        const share = Math.floor(want / WORKERS) + (i < want % WORKERS ? 1 : 0) - (Math.floor(parties / WORKERS) + (i < parties % WORKERS ? 1 : 0));
        return ask(w, { grow: share });
      }));
      parties = want;
      await sleep(WARMUP_MS);
      workers.forEach((w) => w.postMessage({ measure: true }));
      const before = serverUsage(server.pid);
      const t0 = performance.now();
      await sleep(SECONDS * 1000);
      const elapsed = (performance.now() - t0) / 1000;
      const after = serverUsage(server.pid);
      const results = await Promise.all(workers.map((w) => ask(w, { collect: true })));
      const all = results.flatMap((r) => Array.from(r.latencies)).sort((a, b) => a - b);
      const lagP99 = Math.max(...results.map((r) => r.lag));
      const p50 = percentile(all, 0.5);
      const p99 = percentile(all, 0.99);
      const cpu = (100 * (after.cpu - before.cpu)) / elapsed;
      const delivered = all.length / elapsed;
      const players = parties * PARTY;
      console.log(`${String(players).padStart(7)}  ${String(Math.round(delivered)).padStart(11)}  ${p50.toFixed(2).padStart(7)}  ${p99.toFixed(2).padStart(7)}  ${cpu.toFixed(1).padStart(13)}  ${after.rss.toFixed(1).padStart(7)}  ${after.peak.toFixed(1).padStart(8)}  ${lagP99.toFixed(2).padStart(18)}`);
      if (p99 < TARGET_P99_MS) best = players;
      if (delivered < KEEPING_UP * players * RATE * (PARTY - 1)) break;
    }
  } finally {
    workers.forEach((w) => w.postMessage({ stop: true }));
    server.kill('SIGTERM');
  }
  console.log(`largest N with the 99th percentile under ${TARGET_P99_MS} ms: ${best || 'none measured'}`);
}

if (isMainThread) await main();
else await worker();
