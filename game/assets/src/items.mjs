// The things a player picks up, as billboard sprites and as inventory icons, and the account avatar.
import {
  circle, ellipse, rect, seg, limb, poly, union, cut, clip, rough, grow, outline, everywhere,
  body, mix, shade, fbm, noise, smooth, clamp01, rng,
} from './raster.mjs';
import { glyph } from './font.mjs';
import { CREATURES } from './creatures.mjs';

const RUST_DARK = [64, 28, 12], RUST = [158, 72, 26], RUST_HOT = [206, 112, 44];
const GLINT = [255, 248, 222];
const PLASTIC = [62, 62, 62], LCD = [128, 150, 74];
const COPPER = [196, 104, 46];
const CAN_RED = [168, 30, 26], CAN_METAL = [176, 172, 164];
const BAG = [196, 50, 84];
const GLASS = [20, 18, 20];
const ICON = 64, ICON_PAD = 4, RIM = [10, 7, 6];

/** Turns design points about (cx, cy): tilted things. */
const turn = (pts, a, cx, cy) => pts.map(([x, y]) => [cx + (x - cx) * Math.cos(a) - (y - cy) * Math.sin(a), cy + (x - cx) * Math.sin(a) + (y - cy) * Math.cos(a)]);

/** A box with rounded corners, turned by a about (cx, cy). */
const tbox = (x0, y0, x1, y1, r, a, cx, cy) => grow(poly(turn([[x0 + r, y0 + r], [x1 - r, y0 + r], [x1 - r, y1 - r], [x0 + r, y1 - r]], a, cx, cy)), r);

/** Shading across a cylinder standing upright between x0 and x1, with a highlight left of centre. */
function cylinder(base, x0, x1, seed) {
  return (x, y) => {
    const u = clamp01((x - x0) / (x1 - x0));
    const k = 0.35 + 0.75 * Math.sin(Math.PI * u) ** 0.7 + 0.6 * Math.exp(-(((u - 0.3) / 0.07) ** 2));
    return shade(base, k * (0.9 + 0.2 * fbm(x, y, 5, seed)));
  };
}

/** Characters drawn as little squares (a clock on a screen). */
function text(p, s, x, y, size, colour, opts) {
  [...s].forEach((ch, i) => glyph(ch).forEach((row, ry) => {
    for (let rx = 0; rx < 5; rx++) {
      if (row[rx] === '1') p.fill(rect(x + (i * 6 + rx) * size, y + ry * size, x + (i * 6 + rx + 1) * size, y + (ry + 1) * size), colour, opts);
    }
  }));
}

// ---------------------------------------------------------------- rust

function rust(p) {
  // a torn, bent scrap of sheet metal eaten through by rust
  const outlinePts = [[5, 42], [13, 24], [28, 17], [36, 5], [50, 12], [69, 7], [65, 27], [73, 45], [58, 52], [51, 67], [35, 59], [19, 66], [11, 53]];
  const holes = union(rough(circle(46, 36, 4), 1.2, 2, 86), rough(circle(24, 48, 2.6), 1, 2, 87), rough(circle(60, 20, 2), 0.8, 2, 88));
  const plate = cut(rough(poly(outlinePts), 1.6, 2.5, 81), holes);
  const fold = (x, y) => (x - 20) * 0.63 - (y - 24) * 0.78; // which side of the bend line
  p.fill(plate, (x, y) => {
    const n = fbm(x, y, 9, 82), f = fbm(x, y, 2.5, 83);
    let c = n < 0.42 ? mix(RUST_DARK, RUST, n / 0.42) : mix(RUST, RUST_HOT, (n - 0.42) / 0.58);
    if (fbm(x, y, 6, 89) > 0.66) c = mix(c, [84, 88, 72], 0.7); // flakes of old paint
    const lit = body(plate, c, { depth: 3, seed: 84, grime: 0.25, rim: 0.5 })(x, y);
    const side = fold(x, y) > 0 ? 1 : 0.62; // the bent-back half faces away from the light
    return shade(lit, side * (f > 0.64 ? 0.6 : 1));
  });
  // the bend catches the light along its edge
  p.fill(clip(seg(14, 19, 68, 63, 0.8), plate), [226, 150, 90], { mode: 'atop', alpha: 0.7 });
  p.fill(outline(holes, 1.2), [40, 16, 8], { mode: 'atop' });
  const r = rng(85);
  for (let i = 0; i < 10; i++) {
    const x = 14 + r() * 50, y = 16 + r() * 40;
    p.fill(ellipse(x, y, 1.2 + r() * 2, 0.8 + r() * 1.2, r() * 3), mix(RUST_HOT, [236, 150, 70], r() * 0.6), { mode: 'atop', alpha: 0.85 });
  }
  // the glints that catch the flashlight
  const star = (cx, cy, L, w) => union(
    poly([[cx - L, cy], [cx, cy - w], [cx + L, cy], [cx, cy + w]]),
    poly([[cx, cy - L], [cx + w, cy], [cx, cy + L], [cx - w, cy]]),
    circle(cx, cy, w * 1.2),
  );
  p.fill(star(44, 38 - 14, 8, 1.3), GLINT, { glow: true });
  p.fill(star(30, 36, 4.5, 1), GLINT, { glow: true });
}

// ---------------------------------------------------------------- phone (a worn candybar phone)

function phone(p) {
  const a = -0.14, cx = 42, cy = 58;
  const T = (x0, y0, x1, y1, r) => tbox(x0, y0, x1, y1, r, a, cx, cy);
  const shell = T(22, 12, 62, 106, 7);
  p.fill(T(50, 2, 57, 16, 2.5), shade(PLASTIC, 0.7)); // stub antenna
  p.fill(shell, body(shell, PLASTIC, { depth: 6, seed: 91, grime: 0.3, gloss: 0.25 }));
  p.fill(T(26, 18, 58, 54, 4), [30, 28, 28]);
  const screen = T(30, 22, 54, 46, 1.5);
  p.fill(screen, (x, y) => shade(LCD, 0.85 + 0.3 * fbm(x, y, 8, 92)));
  // signal bars, battery and a clock in dark LCD segments
  const dark = [44, 54, 28];
  for (let i = 0; i < 4; i++) p.fill(poly(turn([[32 + i * 2.4, 31 - i * 1.8], [33.6 + i * 2.4, 31 - i * 1.8], [33.6 + i * 2.4, 32], [32 + i * 2.4, 32]], a, cx, cy)), dark);
  p.fill(T(47, 25, 52, 32, 0.5), dark);
  p.fill(T(34, 36, 50, 42, 0.5), dark, { alpha: 0.7 });
  // navigation key and keypad
  p.fill(T(34, 58, 50, 66, 3.5), [110, 110, 108]);
  for (let r = 0; r < 4; r++) for (let c = 0; c < 3; c++) {
    const x = 28 + c * 10, y = 72 + r * 8;
    const key = T(x, y, x + 8, y + 5.5, 2.2);
    p.fill(key, body(key, [132, 132, 130], { depth: 1.5, seed: 93 + r * 3 + c, grime: 0.1 }));
  }
  p.fill(T(38, 104, 46, 105, 0.4), [20, 18, 18]);
}

// ---------------------------------------------------------------- samsung (a sleek modern phone)

function samsung(p) {
  const slab = rect(4, 3, 44, 93, 6);
  p.fill(slab, body(slab, [150, 146, 140], { depth: 2, seed: 101, rim: 0.7 }));
  p.fill(rect(5.5, 4.5, 42.5, 91.5, 5), GLASS);
  const screen = rect(7, 7, 41, 89, 3.5);
  p.fill(screen, (x, y) => {
    // a wallpaper of slow warm waves
    const w = Math.sin(x * 0.18 + y * 0.09 + 2 * Math.sin(y * 0.05)) * 0.5 + 0.5;
    const top = mix([60, 20, 70], [200, 70, 40], clamp01(y / 90));
    return mix(top, [240, 150, 60], w * 0.45);
  });
  p.fill(circle(24, 11, 1.6), [6, 6, 8]);
  text(p, '12:45', 9.5, 22, 1, [250, 240, 230]);
  p.fill(rect(13, 32, 35, 33.2), [240, 220, 210], { alpha: 0.6 });
  const apps = [[230, 80, 60], [90, 170, 90], [70, 120, 200], [240, 200, 70]];
  apps.forEach((c, i) => p.fill(rect(9 + i * 8, 76, 15 + i * 8, 82, 1.8), c));
  p.fill(rect(17, 86, 31, 87), [240, 230, 220], { alpha: 0.8 });
  // the glass catches a long diagonal reflection
  p.fill(clip(poly([[6, 40], [42, 14], [42, 22], [6, 48]]), screen), [255, 255, 255], { alpha: 0.12 });
}

// ---------------------------------------------------------------- coil

function coil(p) {
  const core = rect(12, 6, 19, 90, 1.5);
  p.fill(core, cylinder([110, 104, 98], 12, 19, 111));
  const strand = (y, back) => seg(4.5, y + (back ? 1.5 : -1.5), 26.5, y + (back ? -1.5 : 1.5), 1.6);
  for (let i = 0; i < 17; i++) p.fill(strand(16 + i * 4.2, true), shade(COPPER, 0.45));
  for (let i = 0; i < 17; i++) {
    const s = strand(16 + i * 4.2, false);
    p.fill(s, body(s, COPPER, { depth: 1.4, seed: 112 + i, light: [-0.3, -1], gloss: 0.5, grime: 0.3 }));
  }
  for (const y of [8, 86]) {
    const cap = rect(3, y, 28, y + 6, 2);
    p.fill(cap, cylinder([72, 62, 54], 3, 28, 113));
  }
  p.fill(rect(2, 91, 29, 95, 1.5), [40, 34, 30]);
  p.fill(union(limb([[10, 8, 1], [8, 3, 1], [3, 1, 0.9]]), limb([[21, 8, 1], [24, 2, 1], [29, 1, 0.9]])), [150, 80, 40]);
}

// ---------------------------------------------------------------- drink (a slim can)

function drink(p) {
  const can = union(rect(3, 14, 26, 110, 3), poly([[5, 14], [24, 14], [22, 8], [7, 8]]));
  p.fill(can, cylinder(CAN_METAL, 3, 26, 121));
  p.fill(clip(rect(0, 24, 29, 100), can), cylinder(CAN_RED, 3, 26, 122), { mode: 'atop' });
  p.fill(clip(union(rect(0, 30, 29, 32), rect(0, 92, 29, 94)), can), cylinder([220, 190, 90], 3, 26, 123), { mode: 'atop' });
  // a white wing across the label and a row of small print
  const wing = union(
    poly([[7, 56], [22, 46], [24, 49], [12, 58]]),
    poly([[8, 60], [23, 53], [24, 56], [12, 62]]),
    poly([[9, 64], [22, 60], [22, 63], [12, 66]]),
  );
  p.fill(wing, cylinder([236, 230, 220], 3, 26, 124), { mode: 'atop' });
  for (let i = 0; i < 4; i++) p.fill(rect(8, 74 + i * 4, 21 - (i % 2) * 4, 75.5 + i * 4), [250, 200, 190], { mode: 'atop', alpha: 0.7 });
  p.fill(ellipse(14.5, 8.5, 7.5, 1.8), [120, 116, 110]);
  p.fill(ellipse(16, 8.3, 3, 1), [70, 66, 60]);
}

// ---------------------------------------------------------------- eis (a bag of sweets)

function eis(p) {
  const bag = grow(poly([[9, 13], [52, 13], [55, 40], [54, 66], [7, 66], [6, 40]]), 3);
  const seal = (y) => rect(5, y, 56, y + 8, 1);
  const crimp = (x, y) => shade(BAG, 0.6 + 0.35 * (Math.floor(x) % 2));
  p.fill(seal(4), crimp);
  p.fill(seal(66), crimp);
  p.fill(bag, body(bag, BAG, { depth: 9, seed: 131, grime: 0.3, gloss: 0.35 }));
  // a starburst with the brand, and a window full of sweets
  const burst = poly(Array.from({ length: 20 }, (_, i) => {
    const r = i % 2 ? 7 : 11, a = (i / 20) * Math.PI * 2;
    return [19 + r * Math.cos(a), 25 + r * Math.sin(a)];
  }));
  p.fill(burst, [246, 206, 60]);
  p.fill(union(seg(14, 22, 24, 22, 1.3), seg(15, 27, 23, 27, 1.3)), [170, 40, 40]);
  const win = ellipse(36, 46, 14, 12);
  p.fill(win, [36, 22, 26]);
  const r = rng(132), colours = [[226, 60, 50], [246, 210, 70], [90, 180, 80], [236, 232, 220], [240, 120, 40]];
  for (let i = 0; i < 16; i++) {
    const x = 24 + r() * 24, y = 36 + r() * 20, c = colours[i % colours.length];
    const sweet = clip(circle(x, y, 3.2), win);
    p.fill(sweet, body(circle(x, y, 3.2), c, { depth: 2, seed: 133 + i, gloss: 0.6, grime: 0 }));
  }
  p.fill(outline(win, 1.2), [240, 170, 190]);
  p.fill(clip(seg(27, 38, 33, 35, 1), win), [255, 255, 255], { alpha: 0.45 });
  // crinkles
  p.fill(everywhere(), (x, y) => [255, 230, 240, smooth(0.72, 0.8, noise(x * 0.25, y * 0.6, 134)) * 0.35], { mode: 'atop' });
}

// ---------------------------------------------------------------- icons and the avatar

/** An icon: the sprite's painter fitted into 64 x 64, optionally tilted or zoomed to a part, with a dark rim. */
function icon(draw, w, h, { rot = 0, zoom = 1, cx = w / 2, cy = h / 2 } = {}) {
  return (p) => {
    const c = Math.abs(Math.cos(rot)), s = Math.abs(Math.sin(rot));
    const fit = Math.min((ICON - ICON_PAD * 2) / (w * c + h * s), (ICON - ICON_PAD * 2) / (w * s + h * c)) * zoom;
    const ox = ICON / 2 - fit * (cx * Math.cos(rot) - cy * Math.sin(rot));
    const oy = ICON / 2 - fit * (cx * Math.sin(rot) + cy * Math.cos(rot));
    p.view(fit, ox, oy, rot);
    draw(p);
    p.view();
    p.fill(cut(everywhere(), rect(1, 1, ICON - 1, ICON - 1)), [0, 0, 0], { mode: 'erase' });
    p.rim(RIM);
  };
}

const dogDraw = CREATURES.find((c) => c.name === 'dog').draw;
const playerDraw = CREATURES.find((c) => c.name === 'player').draw;

function avatar(p) {
  const disc = circle(48, 48, 46);
  p.fill(disc, (x, y) => mix([70, 44, 30], [16, 12, 10], clamp01(Math.hypot(x - 40, y - 34) / 60)));
  p.view(2.1, 48 - 34 * 2.1, 46 - 30 * 2.1);
  playerDraw(p);
  p.view();
  p.fill(cut(everywhere(), disc), [0, 0, 0], { mode: 'erase' });
  p.fill(outline(circle(48, 48, 45), 2.5), [150, 104, 60]);
}

export const ITEMS = [
  { name: 'rust', w: 76, h: 72, kind: 'sprite', glow: 540, draw: rust },
  { name: 'phone', w: 84, h: 110, kind: 'sprite', glow: 0, draw: phone },
  { name: 'coil', w: 31, h: 96, kind: 'sprite', glow: 0, draw: coil },
  { name: 'drink', w: 29, h: 112, kind: 'sprite', glow: 0, draw: drink },
  { name: 'eis', w: 61, h: 80, kind: 'sprite', glow: 0, draw: eis },
  { name: 'samsung', w: 48, h: 96, kind: 'sprite', glow: 0, draw: samsung },
  { name: 'ico_rust', w: ICON, h: ICON, kind: 'icon', glow: 0, draw: icon(rust, 76, 72) },
  { name: 'ico_phone', w: ICON, h: ICON, kind: 'icon', glow: 0, draw: icon(phone, 84, 110, { rot: 0.45, zoom: 1.3, cy: 58 }) },
  { name: 'ico_coil', w: ICON, h: ICON, kind: 'icon', glow: 0, draw: icon(coil, 31, 96, { rot: Math.PI / 4, zoom: 1.25 }) },
  { name: 'ico_drink', w: ICON, h: ICON, kind: 'icon', glow: 0, draw: icon(drink, 29, 112, { rot: Math.PI / 4, zoom: 1.2 }) },
  { name: 'ico_eis', w: ICON, h: ICON, kind: 'icon', glow: 0, draw: icon(eis, 61, 80) },
  { name: 'ico_dog', w: ICON, h: ICON, kind: 'icon', glow: 0, draw: icon(dogDraw, 59, 128, { zoom: 1.9, cy: 42 }) },
  { name: 'ico_samsung', w: ICON, h: ICON, kind: 'icon', glow: 0, draw: icon(samsung, 48, 96, { rot: 0.5, zoom: 1.1 }) },
  { name: 'avatar', w: 96, h: 96, kind: 'avatar', glow: 0, draw: avatar },
];
