// The pictures carried in the document: decoded at boot, sprites baked into the engine, jumpscares kept as they are.
import { engine, fromBase64 } from './engine.js';
import { addLog } from '../core/log.js';

export const SCARE_NAMES = ['scareA', 'scareB', 'scareC', 'scareS1', 'scareS2'];
// Decoded jumpscare pictures by name; a picture that failed to decode is absent.
export const SCARES = {};

function payload(name) {
  return document.getElementById('asset-' + name);
}

// A page address for an embedded picture, for markup that shows it (the account button, the HUD's rust icon).
export function assetURL(name) {
  const el = payload(name);
  return el ? `data:${el.dataset.mime};base64,${el.textContent.trim()}` : '';
}

function decode(name) {
  const el = payload(name);
  if (!el) return Promise.reject(new Error('missing picture ' + name));
  const blob = new Blob([fromBase64(el.textContent)], { type: el.dataset.mime });
  return createImageBitmap(blob, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
}

export async function loadSprite(name, glowSum) {
  const bmp = await decode(name);
  const w = bmp.width, h = bmp.height;
  const c = new OffscreenCanvas(w, h);
  const ctx = c.getContext('2d', { willReadFrequently: true });
  ctx.drawImage(bmp, 0, 0);
  bmp.close();
  const rgba = ctx.getImageData(0, 0, w, h).data;
  if (!engine.loadSprite(name, rgba, w, h, glowSum)) throw new Error('the engine refused sprite ' + name);
}

// A jumpscare picture, kept as decoded and handed to the engine, which draws the scare.
export async function loadScare(name) {
  const bmp = await decode(name);
  SCARES[name] = bmp;
  const c = new OffscreenCanvas(bmp.width, bmp.height);
  const ctx = c.getContext('2d', { willReadFrequently: true });
  ctx.drawImage(bmp, 0, 0);
  const rgba = ctx.getImageData(0, 0, bmp.width, bmp.height).data;
  if (!engine.loadScare(name, rgba, bmp.width, bmp.height)) throw new Error('the engine refused picture ' + name);
}

// Decodes everything at once and waits for all of it: every sprite of the engine's table whose picture the document
// carries, with its glow threshold, and the jumpscares. A sprite that cannot be decoded is logged and left out (its
// billboards are skipped), so the game still starts; a jumpscare that cannot be decoded shows black.
export function loadPictures() {
  const sprites = engine.sprites().filter((s) => s.picture).map(({ name, glow }) =>
    loadSprite(name, glow).catch(() => addLog('sprite-failed:' + name)));
  const scares = SCARE_NAMES.map((name) => loadScare(name).catch(() => addLog('scare-failed:' + name)));
  return Promise.all([...sprites, ...scares]);
}
