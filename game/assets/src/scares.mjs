// The jumpscare pictures: each catcher's face lunging at the camera, painted dark and red for the boosted posterize.
import {
  circle, ellipse, rect, seg, limb, poly, union, blend, cut, clip, rough, grow, outline, everywhere,
  body, mix, shade, fbm, noise, smooth, clamp01, rng,
} from './raster.mjs';

const BLOOD = [96, 8, 6], THROAT = [28, 2, 2];
const BONE = [206, 190, 150];
const HIDE = [150, 134, 108];
const PORCELAIN = [210, 198, 172];
const PALE = [186, 180, 170];

/** A black ground with a red glow behind the face. */
function backdrop(p, cx, cy, r, seed) {
  p.ground((x, y) => {
    const k = clamp01(1 - Math.hypot(x - cx, y - cy) / r);
    return shade([70, 10, 6], k * k * (0.6 + 0.8 * fbm(x, y, 20, seed)));
  });
}

/** Cracks and veins: thin dark lines where ridged noise crosses zero. */
function veins(p, shape, colour, scale, seed, width = 0.035, alpha = 0.8) {
  p.fill(shape, (x, y) => {
    const v = Math.abs(fbm(x, y, scale, seed, 3) - 0.5);
    return [...colour, smooth(width, 0, v) * alpha];
  }, { mode: 'atop' });
}

/** A row of pointed teeth between x0 and x1, hanging from y (down > 0) or rising from it. */
function teeth(x0, x1, y, n, len, dir, jitter, seed) {
  const r = rng(seed), w = (x1 - x0) / n, out = [];
  for (let i = 0; i < n; i++) {
    const x = x0 + i * w, l = len * (0.7 + r() * jitter);
    out.push(poly([[x + w * 0.05, y], [x + w * 0.95, y], [x + w * (0.4 + r() * 0.2), y + dir * l]]));
  }
  return union(...out);
}

/** Darkens the edges of the frame. */
function vignette(p, k = 0.75) {
  const { w, h } = p;
  p.fill(everywhere(), (x, y) => [0, 0, 0, k * smooth(0.45, 1, Math.hypot((x / w - 0.5) * 1.6, (y / h - 0.5) * 1.4))]);
}

// ---------------------------------------------------------------- enemy 1's face

function scareA(p) {
  backdrop(p, 57, 60, 110, 201);
  const skull = blend(10, ellipse(57, 58, 46, 52), ellipse(57, 118, 34, 40));
  p.fill(skull, body(skull, HIDE, { depth: 24, seed: 202, grime: 0.5, light: [0, -1], scale: 14 }));
  veins(p, skull, [60, 20, 16], 22, 203);
  // the jaw torn wide open
  const mouth = poly([[24, 88], [40, 80], [74, 80], [90, 88], [84, 138], [57, 156], [30, 138]]);
  p.fill(grow(mouth, 3), [50, 14, 10]);
  p.fill(mouth, (x, y) => mix(BLOOD, THROAT, smooth(88, 125, y) * (1 - 0.5 * smooth(40, 0, Math.abs(x - 57)))));
  p.fill(clip(teeth(26, 88, 80, 9, 18, 1, 0.8, 204), grow(mouth, 2)), (x, y) => mix(BONE, [90, 70, 40], smooth(84, 100, y)));
  p.fill(clip(teeth(30, 84, 156, 8, 20, -1, 0.8, 205), grow(mouth, 2)), (x, y) => mix(BONE, [90, 70, 40], smooth(150, 136, y)));
  p.fill(seg(57, 105, 60, 150, 4, 2), [140, 40, 36], { alpha: 0.8 }); // a tongue
  // sockets and burning eyes
  for (const [x, a] of [[34, -0.25], [80, 0.25]]) {
    p.fill(ellipse(x, 50, 16, 12, a), [10, 4, 2]);
    p.fill(circle(x, 51, 10), [180, 70, 10], { alpha: 0.5 });
    p.fill(circle(x, 51, 6.5), [240, 150, 40]);
    p.fill(circle(x, 51, 3.8), [255, 244, 190]);
    p.fill(circle(x + 1, 51, 1.5), [40, 10, 4]);
  }
  p.fill(union(seg(18, 36, 48, 40, 3, 1), seg(96, 36, 66, 40, 3, 1)), [40, 24, 16], { mode: 'atop', alpha: 0.8 });
  p.fill(union(seg(53, 60, 50, 72, 2), seg(61, 60, 64, 72, 2)), [30, 12, 8], { mode: 'atop' });
  vignette(p, 0.6);
}

// ---------------------------------------------------------------- the stalker's face

function scareB(p) {
  backdrop(p, 84, 130, 160, 211);
  const hood = ellipse(84, 120, 90, 140);
  p.fill(hood, (x, y) => shade([40, 30, 26], 0.3 + 0.7 * Math.abs(Math.sin(x * 0.08 + fbm(x, y, 30, 212) * 5)) * smooth(150, 40, Math.hypot(x - 84, y - 120))));
  p.fill(ellipse(84, 128, 66, 100), [6, 4, 4]);
  const mask = ellipse(84, 128, 54, 84);
  p.fill(mask, body(mask, PORCELAIN, { depth: 30, seed: 213, grime: 0.35, light: [0.3, -1], scale: 16 }));
  veins(p, mask, [40, 30, 26], 40, 214, 0.02, 1);
  // empty eye holes with a glint deep inside
  for (const [x, a] of [[62, 0.15], [106, -0.15]]) {
    p.fill(ellipse(x, 104, 13, 19, a), [2, 1, 1]);
    p.fill(circle(x + 2, 108, 2.2), [220, 210, 190]);
  }
  // the painted smile torn open into a mouth of needles
  const tear = rough(poly([[40, 172], [62, 164], [84, 170], [106, 162], [128, 172], [110, 196], [84, 206], [58, 196]]), 3, 6, 215);
  p.fill(grow(tear, 2), [70, 20, 16]);
  p.fill(tear, (x, y) => mix(BLOOD, THROAT, smooth(170, 195, y)));
  p.fill(clip(teeth(42, 126, 166, 16, 18, 1, 0.9, 216), tear), BONE);
  p.fill(clip(teeth(50, 118, 206, 13, 16, -1, 0.9, 217), tear), BONE);
  p.fill(union(seg(38, 171, 20, 150, 1.3, 0.3), seg(130, 171, 148, 152, 1.3, 0.3)), [30, 10, 8]);
  // fingers reaching in from below
  const hand = (x0, dir) => union(...[0, 1, 2, 3].map((i) => {
    const bx = x0 + dir * i * 13;
    return limb([[bx, 268, 8], [bx + dir * 6, 240, 6.5], [bx + dir * 14, 214 - i * 4, 4], [bx + dir * 24, 200 - i * 6, 2.5]]);
  }));
  for (const h of [hand(4, 1), hand(165, -1)]) p.fill(h, body(h, shade(PORCELAIN, 0.8), { depth: 6, seed: 218, grime: 0.4 }));
  vignette(p, 0.55);
}

// ---------------------------------------------------------------- the teleporter's screen

function scareC(p) {
  backdrop(p, 62, 70, 120, 221);
  const set = rect(2, 10, 122, 166, 10);
  p.fill(set, body(set, [120, 74, 38], { depth: 12, seed: 222, grime: 0.6 }));
  p.fill(union(seg(40, 12, 14, -10, 2.5), seg(84, 12, 110, -10, 2.5)), [30, 26, 22]);
  const screen = rect(12, 20, 112, 118, 14);
  p.fill(screen, (x, y) => shade([90, 130, 118], 0.3 + 0.9 * noise(x * 1.9, y * 2.7, 223)));
  // a face made of the screen's light, lopsided and screaming, its colours split apart
  const eyeL = ellipse(38, 54, 18, 12, 0.25), eyeR = ellipse(86, 62, 11, 8, -0.3);
  const scream = rough(ellipse(64, 96, 17, 20, 0.1), 2.5, 4, 225);
  const face = union(eyeL, eyeR, grow(scream, 4));
  const ghost = (dx, c) => ({ d: (x, y) => face.d(x - dx, y), box: face.box });
  p.fill(clip(ghost(-3, 0), screen), [220, 40, 40], { alpha: 0.7 });
  p.fill(clip(ghost(3, 0), screen), [40, 200, 220], { alpha: 0.7 });
  p.fill(clip(face, screen), [232, 250, 238]);
  p.fill(circle(41, 55, 4), [4, 10, 10]);
  p.fill(circle(85, 63, 2), [4, 10, 10]);
  p.fill(clip(scream, screen), [4, 8, 8]);
  p.fill(clip(union(teeth(50, 78, 78, 6, 9, 1, 0.8, 226), teeth(52, 76, 115, 5, 8, -1, 0.8, 227)), scream), [200, 230, 214]);
  // scanlines, then the glass cracked across
  for (let y = 22; y < 118; y += 3) p.fill(clip(rect(12, y, 112, y + 1), screen), [0, 0, 0], { alpha: 0.35 });
  const r = rng(228), cracks = [];
  for (let i = 0; i < 7; i++) {
    const a = r() * Math.PI * 2, l = 20 + r() * 40;
    cracks.push(limb([[92, 34, 0.9], [92 + Math.cos(a) * l * 0.5 + r() * 6, 34 + Math.sin(a) * l * 0.5, 0.6], [92 + Math.cos(a) * l, 34 + Math.sin(a) * l, 0.3]]));
  }
  p.fill(clip(union(...cracks), screen), [236, 246, 240], { alpha: 0.75 });
  p.fill(outline(screen, 3), [40, 34, 28]);
  // knobs and a grille below
  for (const x of [24, 44]) p.fill(circle(x, 142, 7), body(circle(x, 142, 7), [120, 110, 96], { depth: 4, seed: 224 }));
  for (let i = 0; i < 6; i++) p.fill(rect(62, 130 + i * 5, 108, 132 + i * 5), [30, 24, 20]);
  // torn rows of picture
  p.shiftRows(40, 44, 6).shiftRows(70, 73, -5).shiftRows(100, 102, 4);
  vignette(p, 0.55);
}

// ---------------------------------------------------------------- the Smilers' faces

function scareS1(p) {
  backdrop(p, 120, 120, 200, 231);
  const head = blend(30, ellipse(120, 110, 100, 104), ellipse(120, 196, 66, 60));
  p.fill(head, body(head, [190, 188, 180], { depth: 50, seed: 232, grime: 0.35, light: [0, 1], scale: 20 }));
  veins(p, head, [90, 60, 50], 40, 233, 0.02, 0.6);
  // sunken sockets with staring eyeballs and pinprick pupils
  for (const [x, a] of [[76, 0.15], [164, -0.15]]) {
    p.fill(ellipse(x, 82, 32, 24, a), (xx, yy) => mix([14, 10, 10], [120, 110, 100], smooth(8, 34, Math.hypot((xx - x) * 0.8, yy - 82))));
    const ball = ellipse(x, 84, 17, 13, a);
    p.fill(ball, body(ball, [236, 230, 216], { depth: 8, seed: 234, grime: 0.1 }));
    veins(p, ball, [170, 30, 24], 8, 235 + x, 0.025, 0.6);
    p.fill(circle(x + (x < 120 ? 3 : -3), 85, 3.2), [6, 4, 4]);
  }
  p.fill(union(seg(112, 118, 108, 128, 2.5), seg(128, 118, 132, 128, 2.5)), [30, 16, 14]);
  // the grin: reaching up to the cheekbones, gums bared over the teeth
  const grin = cut(ellipse(120, 150, 100, 70), ellipse(120, 104, 112, 70));
  p.fill(grow(grin, 5), [90, 30, 26]);
  p.fill(grin, [26, 2, 2]);
  p.fill(clip(ellipse(120, 128, 100, 34), grin), [150, 40, 40]);
  const row = (y0, y1, n, seed) => {
    const r = rng(seed), w = 200 / n;
    return union(...Array.from({ length: n }, (_, i) => rect(20 + i * w + 0.8, y0 + r() * 6, 20 + (i + 1) * w - 0.8, y1 - r() * 5, 3)));
  };
  p.fill(clip(row(150, 186, 15, 236), grin), (x, y) => mix([246, 238, 214], [150, 120, 90], smooth(164, 188, y)));
  p.fill(clip(row(190, 224, 13, 237), grin), (x, y) => mix([150, 120, 90], [236, 226, 200], smooth(190, 212, y)));
  // creases that the smile pushes into the cheeks
  p.fill(union(
    limb([[22, 140, 3], [16, 118, 2], [22, 96, 0.8]]), limb([[218, 140, 3], [224, 118, 2], [218, 96, 0.8]]),
    limb([[40, 200, 2], [60, 222, 1.5], [90, 236, 0.6]]), limb([[200, 200, 2], [180, 222, 1.5], [150, 236, 0.6]]),
  ), [60, 32, 28], { alpha: 0.8 });
  // lit from below: the brow sinks into the dark
  p.fill(everywhere(), (x, y) => [0, 0, 0, 0.9 * smooth(120, 0, y)]);
  vignette(p, 0.5);
}

function scareS2(p) {
  backdrop(p, 120, 120, 200, 241);
  const head = ellipse(120, 130, 92, 126);
  p.fill(head, body(head, PALE, { depth: 45, seed: 242, grime: 0.4, light: [0, -1], scale: 20 }));
  // hair hanging over the face
  const hair = rough(union(ellipse(120, 18, 120, 40), poly([[0, 10], [64, 20], [52, 120], [40, 260], [0, 260]]), poly([[240, 10], [176, 20], [188, 120], [200, 260], [240, 260]])), 10, 14, 243);
  p.fill(hair, (x, y) => shade([26, 18, 18], 0.4 + 0.9 * noise(x * 0.4, y * 0.03, 244)));
  const strands = rng(245);
  for (let i = 0; i < 10; i++) {
    const x = 60 + strands() * 120;
    p.fill(limb([[x, 20, 2.5], [x + strands() * 16 - 8, 70, 2], [x + strands() * 20 - 10, 110 + strands() * 40, 0.6]]), [20, 14, 14], { alpha: 0.85 });
  }
  // wide staring eyes, red hot
  for (const x of [84, 156]) {
    p.fill(ellipse(x, 92, 24, 21), [14, 2, 2]);
    p.fill(circle(x, 92, 15), [200, 30, 16]);
    p.fill(circle(x, 92, 7), [255, 210, 170]);
    p.fill(circle(x, 92, 2.5), [40, 0, 0]);
  }
  // the mouth stretched to the chin, dripping
  const mouth = ellipse(120, 190, 30, 52);
  p.fill(grow(mouth, 4), [80, 16, 14]);
  p.fill(mouth, [6, 0, 0]);
  for (const [x, l] of [[100, 30], [128, 44], [142, 24]]) p.fill(seg(x, 230, x, 230 + l, 2.5, 1), [90, 6, 4]);
  p.fill(union(seg(84, 116, 80, 150, 2, 0.5), seg(156, 116, 160, 156, 2, 0.5)), [120, 10, 8], { alpha: 0.9 }); // tears of blood
  vignette(p, 0.5);
}

export const SCARES = [
  { name: 'scareA', w: 115, h: 159, kind: 'scare', glow: 0, draw: scareA },
  { name: 'scareB', w: 169, h: 268, kind: 'scare', glow: 0, draw: scareB },
  { name: 'scareC', w: 124, h: 168, kind: 'scare', glow: 0, draw: scareC },
  { name: 'scareS1', w: 240, h: 260, kind: 'scare', glow: 0, draw: scareS1 },
  { name: 'scareS2', w: 240, h: 260, kind: 'scare', glow: 0, draw: scareS2 },
];
