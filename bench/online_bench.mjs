// Four real pages in one party against our server on loopback: the host's frame work at its 50th and 95th
// percentile during the run, and the bytes each page sends per second.
import { chromium } from 'playwright-core';
import { pathToFileURL } from 'node:url';
import { DOC } from '../tests/browser/page.mjs';
import { startServer } from '../tests/server/harness.mjs';

const PAGES = 4;
const RUN_S = 10;
const ARGS = ['--no-sandbox', '--disable-gpu', '--disable-background-timer-throttling', '--disable-renderer-backgrounding'];

const pct = (a, p) => [...a].sort((x, y) => x - y)[Math.min(a.length - 1, Math.floor((a.length * p) / 100))];

const server = await startServer();
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ARGS });
try {
  const pages = [];
  for (let i = 0; i < PAGES; i++) {
    const page = await browser.newPage({ viewport: { width: 640, height: 360 } });
    await page.addInitScript((u) => {
      localStorage.setItem('drevmoor-settings', JSON.stringify({ server: u }));
      // Every byte the page sends on its connection.
      globalThis.__sent = 0;
      const send = WebSocket.prototype.send;
      WebSocket.prototype.send = function (data) {
        globalThis.__sent += typeof data === 'string' ? new TextEncoder().encode(data).length : data.byteLength;
        return send.call(this, data);
      };
    }, server.ws);
    await page.goto(pathToFileURL(DOC).href);
    await page.waitForFunction(() => window.__G && __G.ready && __G.NET.status === 'online' && __G.NET.cid);
    await page.evaluate(() => __G.goScreen('login'));
    await page.fill('#lgUser', 'bench' + i);
    await page.fill('#lgPass', 'bench-pass');
    await page.click('#lgUp');
    await page.waitForFunction(() => __G.MENU.screen === 'title');
    pages.push(page);
  }
  const [host, ...guests] = pages;
  await host.evaluate(() => __G.goScreen('mp'));
  await host.click('#mpCreate');
  await host.waitForFunction(() => __G.NET.party);
  const code = await host.textContent('#lbCode');
  for (const g of guests) {
    await g.evaluate(() => __G.goScreen('code'));
    await g.fill('#codeIn', code);
    await g.click('#codeGo');
  }
  await host.waitForFunction((n) => __G.NET.party.members.length === n, PAGES);
  await host.click('#lbStart');
  for (const p of pages) {
    await p.waitForFunction(() => __G.NET.run && __G.state === 'play');
    // Everyone walks the hallway and the entities hunt them.
    await p.evaluate(() => { __G.uiPause = false; __G.lightOn = true; });
    await p.keyboard.down('KeyW');
  }
  const before = await Promise.all(pages.map((p) => p.evaluate(() => ({ sent: __sent, at: performance.now() }))));
  await host.evaluate(() => __G.frameWork.fill(0));
  await new Promise((done) => setTimeout(done, RUN_S * 1000));
  const work = Array.from(await host.evaluate(() => __G.frameWork)).filter((ms) => ms > 0);
  const after = await Promise.all(pages.map((p) => p.evaluate(() => ({ sent: __sent, at: performance.now() }))));
  console.log(`party of ${PAGES} pages, ${RUN_S} s of play at 640 x 360`);
  console.log(`host frame work: p50 ${pct(work, 50).toFixed(2)} ms, p95 ${pct(work, 95).toFixed(2)} ms over ${work.length} frames`);
  after.forEach((a, i) => {
    const rate = (a.sent - before[i].sent) / ((a.at - before[i].at) / 1000);
    console.log(`${i === 0 ? 'host ' : 'guest'} ${i}: ${Math.round(rate)} bytes/s sent`);
  });
} finally {
  await browser.close();
  await server.stop();
}
