// The pictures carried in the document: decoded at boot, sprites baked into the engine, jumpscares kept as they are.
import { E, fromBase64, putBytes, putStr } from './engine.js';
import { addLog } from '../core/log.js';

// Sprites and the sum of red, green and blue above which a pixel ignores darkness (0: none).
export const SPRITES = [
  ['entA', 560], ['entB', 0], ['entC', 480], ['rust', 540], ['phone', 0], ['coil', 0], ['drink', 0], ['eis', 0],
  ['smiler', 600], ['smiler2', 560], ['dog', 0], ['player', 0], ['samsung', 0],
];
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
  const p = putBytes(rgba);
  putStr(name);
  const ok = E.dm_load_sprite(p, w, h, glowSum);
  E.dm_free(p);
  if (!ok) throw new Error('the engine refused sprite ' + name);
}

export async function loadScare(name) {
  SCARES[name] = await decode(name);
}

// Decodes everything at once and waits for all of it. A sprite that cannot be decoded is logged and left out
// (its billboards are skipped), so the game still starts; a jumpscare that cannot be decoded shows black.
export function loadPictures() {
  const sprites = SPRITES.map(([name, glow]) =>
    loadSprite(name, glow).catch(() => addLog('sprite-failed:' + name)));
  const scares = SCARE_NAMES.map((name) => loadScare(name).catch(() => addLog('scare-failed:' + name)));
  return Promise.all([...sprites, ...scares]);
}
