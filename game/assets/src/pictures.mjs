// Paints every picture of the game into the output folder, with glow masks and a contact sheet for review.
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { Pic, enforceGlow, encodePng, encodePpm } from './raster.mjs';
import { drawText, GLYPH_W, GLYPH_H } from './font.mjs';
import { CREATURES } from './creatures.mjs';
import { ITEMS } from './items.mjs';
import { SCARES } from './scares.mjs';

const HERE = path.dirname(new URL(import.meta.url).pathname);
const OUT = path.resolve(HERE, '../out');
const GLOW_DIR = path.resolve(HERE, 'glow');
const SHEET = path.resolve(HERE, '../../../build/contact-sheet.png');
const JPEG_QUALITY = '84';
const SHEET_W = 1800, PAD = 10, DARK = [22, 18, 16], LIGHT = [214, 206, 190], INK = [235, 225, 205];
// sprites are also shown as the game bakes them: in the flashlight, and dim far off where only the glow holds;
// jumpscare pictures as the game shows them, posterized with red boosted
const PREVIEW_LEVELS = [18, 5];
const SCARE_BOOST = [1.6, 1.5, 1.5];
const BANDS = [0, 23, 65, 119, 182, 255];

/** Every picture: name, size, kind ('sprite', 'icon', 'avatar' or 'scare'), glow threshold, painter. */
const PICTURES = [...CREATURES, ...ITEMS, ...SCARES];

/** The mask file of a glowing sprite: '.' transparent, 'o' opaque, '#' glowing. */
function maskText(rgba, w, h, threshold) {
  const lines = [];
  for (let y = 0; y < h; y++) {
    let line = '';
    for (let x = 0; x < w; x++) {
      const o = (y * w + x) * 4;
      line += rgba[o + 3] < 128 ? '.' : rgba[o] + rgba[o + 1] + rgba[o + 2] > threshold ? '#' : 'o';
    }
    lines.push(line);
  }
  return lines.join('\n') + '\n';
}

function render(def) {
  const pic = new Pic(def.w, def.h);
  def.draw(pic);
  const rgba = pic.rgba();
  if (def.glow) enforceGlow(rgba, pic.glow, def.glow);
  if (def.kind === 'scare') for (let i = 3; i < rgba.length; i += 4) rgba[i] = 255;
  return rgba;
}

function write(def, rgba) {
  if (def.kind === 'scare') {
    const jpg = execFileSync('cjpeg', ['-quality', JPEG_QUALITY, '-optimize', '-progressive'], { input: encodePpm(rgba, def.w, def.h) });
    fs.writeFileSync(path.join(OUT, `${def.name}.jpg`), jpg);
  } else {
    fs.writeFileSync(path.join(OUT, `${def.name}.png`), encodePng(rgba, def.w, def.h));
  }
  if (def.glow) fs.writeFileSync(path.join(GLOW_DIR, `${def.name}.txt`), maskText(rgba, def.w, def.h, def.glow));
}

/** The band nearest to min(255, v), ties to the lower one. */
function post(v) {
  const c = Math.min(255, v);
  return BANDS.reduce((best, b) => (Math.abs(b - c) < Math.abs(best - c) ? b : best), 0);
}

/** A sprite lit at one of the game's 24 light levels and posterized, as the game's sprite baking does it. */
function baked(rgba, glowSum, level) {
  const f = Math.fround(1.4 * (level / 23) ** 1.4), out = Buffer.alloc(rgba.length);
  for (let i = 0; i < rgba.length; i += 4) {
    if (rgba[i + 3] < 128) continue;
    const k = glowSum && rgba[i] + rgba[i + 1] + rgba[i + 2] > glowSum ? Math.max(f, 1) : f;
    out[i] = post(Math.trunc(Math.min(511, rgba[i] * k)));
    out[i + 1] = Math.trunc(post(Math.trunc(Math.min(511, rgba[i + 1] * k))) * 0.95);
    out[i + 2] = Math.trunc(post(Math.trunc(Math.min(511, rgba[i + 2] * k))) * 0.84);
    out[i + 3] = 255;
  }
  return out;
}

/** A jumpscare picture after the game's red-boosted posterize. */
function boosted(rgba) {
  const out = Buffer.from(rgba);
  for (let i = 0; i < out.length; i += 4) for (let k = 0; k < 3; k++) out[i + k] = post(Math.floor(Math.min(511, rgba[i + k] * SCARE_BOOST[k])));
  return out;
}

/** Each picture at 2x on a dark and a light ground (sprites baked, scares boosted, too), labelled, flowed into rows. */
function contactSheet(items) {
  const label = (def) => `${def.name} ${def.w}x${def.h}`;
  const cells = items.map(({ def, rgba }) => {
    const tiles = [[DARK, rgba], [LIGHT, rgba]];
    if (def.kind === 'sprite') for (const l of PREVIEW_LEVELS) tiles.push([[0, 0, 0], baked(rgba, def.glow, l)]);
    if (def.kind === 'scare') tiles.push([[0, 0, 0], boosted(rgba)]);
    const cw = Math.max(tiles.length * (def.w * 2 + PAD) + PAD, label(def).length * GLYPH_W * 2 + PAD * 2);
    return { def, tiles, cw, ch: def.h * 2 + GLYPH_H * 2 + PAD * 3 };
  });
  let x = PAD, y = PAD, rowH = 0;
  for (const c of cells) {
    if (x + c.cw > SHEET_W) { x = PAD; y += rowH + PAD; rowH = 0; }
    c.x = x; c.y = y; x += c.cw + PAD; rowH = Math.max(rowH, c.ch);
  }
  const W = SHEET_W, H = y + rowH + PAD, out = Buffer.alloc(W * H * 4);
  const box = (x0, y0, w, h, col) => {
    for (let yy = y0; yy < y0 + h; yy++) for (let xx = x0; xx < x0 + w; xx++) {
      const o = (yy * W + xx) * 4; out[o] = col[0]; out[o + 1] = col[1]; out[o + 2] = col[2]; out[o + 3] = 255;
    }
  };
  box(0, 0, W, H, [48, 44, 40]);
  for (const c of cells) {
    const { def } = c;
    drawText(out, W, H, label(def), c.x + PAD, c.y + PAD, INK, 2);
    const top = c.y + PAD * 2 + GLYPH_H * 2;
    c.tiles.forEach(([g, rgba], k) => {
      const left = c.x + PAD + k * (def.w * 2 + PAD);
      box(left, top, def.w * 2, def.h * 2, g);
      for (let yy = 0; yy < def.h * 2; yy++) for (let xx = 0; xx < def.w * 2; xx++) {
        const s = (((yy >> 1) * def.w) + (xx >> 1)) * 4, o = ((top + yy) * W + left + xx) * 4, a = rgba[s + 3] / 255;
        for (let ch = 0; ch < 3; ch++) out[o + ch] = Math.round(rgba[s + ch] * a + out[o + ch] * (1 - a));
      }
    });
  }
  return encodePng(out, W, H, true);
}

function main() {
  const only = process.argv.slice(2); // names given on the command line: remake just those
  fs.mkdirSync(OUT, { recursive: true });
  fs.mkdirSync(GLOW_DIR, { recursive: true });
  fs.mkdirSync(path.dirname(SHEET), { recursive: true });
  const done = [];
  for (const def of PICTURES) {
    if (only.length && !only.includes(def.name)) continue;
    const rgba = render(def);
    write(def, rgba);
    done.push({ def, rgba });
  }
  fs.writeFileSync(SHEET, contactSheet(done));
  console.log(`pictures: ${done.length} written, contact sheet ${path.relative(process.cwd(), SHEET)}`);
}

main();
