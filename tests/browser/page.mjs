// Opens the real game document from a file in headless Chromium and waits for its boot to end either way.
import { before, after } from 'node:test';
import { chromium } from 'playwright-core';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { join, dirname } from 'node:path';
import { readFileSync, writeFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';

export const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const DOC = join(ROOT, 'build', 'game.html');
const ARGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];

export function launch() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ARGS });
}

// Opens a document; resolves once __G.ready or a boot error is seen, so a failed boot never hangs a test. `init`
// runs in the page before its scripts, with `arg`, on every load; `context` opens it beside the pages of that context.
export async function open(browser, { file = DOC, width = 1280, height = 720, init, arg, context } = {}) {
  const page = context ? await context.newPage() : await browser.newPage({ viewport: { width, height } });
  if (init) await page.addInitScript(init, arg);
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(pathToFileURL(file).href);
  await page.waitForFunction(() => window.__G && (window.__G.ready || window.__G.bootError), null, { timeout: 20000 });
  return { page, errors };
}

// One browser for the tests of a file: launched before the first, closed after the last.
export function useBrowser() {
  const shared = { browser: null };
  before(async () => {
    shared.browser = await launch();
  });
  after(async () => {
    await shared.browser?.close();
  });
  return shared;
}

// Opens the document, runs fn(page, errors) and closes the page whatever happens.
export async function withPage(browser, fn, options) {
  const { page, errors } = await open(browser, options);
  try {
    return await fn(page, errors);
  } finally {
    await page.close();
  }
}

// Clicks (or taps) through the menu into a single-player run: the guest choice if asked, PLAY, SINGLEPLAYER, START.
// Each press waits for its screen; a press that landed while the screen slid in is made again.
export async function startRun(page, { tap = false } = {}) {
  const steps = [['#lgGuest', 'title'], ['[data-s=title] [data-go=play]', 'play'], ['[data-s=play] [data-go=sp]', 'sp'],
    ['#spStart', null]];
  for (const [selector, screen] of steps) {
    if (selector === '#lgGuest' && !(await page.isVisible(selector))) continue;
    for (let attempt = 0; ; attempt++) {
      await (tap ? page.tap(selector) : page.click(selector));
      const arrived = screen
        ? (s) => __G.MENU.screen === s
        : () => __G.state === 'play';
      const ok = await page.waitForFunction(arrived, screen, { timeout: 3000 }).then(() => true, () => false);
      if (ok) break;
      if (attempt === 2) throw new Error(`pressing ${selector} did not lead on`);
    }
  }
}

// Writes a copy of the document with one inline payload's bytes replaced, and returns its path.
export function docWithPayload(id, bytes, name) {
  const html = readFileSync(DOC, 'utf8').replace(
    new RegExp(`(<script type="application/octet-stream" id="${id}"[^>]*>)[^<]*`),
    (_, open) => open + Buffer.from(bytes).toString('base64'),
  );
  const file = join(mkdtempSync(join(tmpdir(), 'dm-')), name);
  writeFileSync(file, html);
  return file;
}
