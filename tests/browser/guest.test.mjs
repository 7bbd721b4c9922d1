// The guest choice persists in the page's storage and decides whether a login is needed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, open } from './page.mjs';

test('choosing to play as a guest is remembered across loads, and forgetting it asks for a login again', async () => {
  const browser = await launch();
  try {
    const context = await browser.newContext();
    const { page } = await open(context);
    assert.equal(await page.evaluate(() => __G.needLogin()), true);
    await page.evaluate(() => __G.setGuestOk(true));
    assert.equal(await page.evaluate(() => localStorage.getItem('drevmoor-guest-ok')), '1');
    await page.reload();
    await page.waitForFunction(() => window.__G && __G.ready);
    assert.equal(await page.evaluate(() => __G.needLogin()), false);
    await page.evaluate(() => __G.setGuestOk(false));
    assert.equal(await page.evaluate(() => localStorage.getItem('drevmoor-guest-ok')), null);
    assert.equal(await page.evaluate(() => __G.needLogin()), true);
  } finally {
    await browser.close();
  }
});
