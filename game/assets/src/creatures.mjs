// The walking things of the school as sprites: the three entities, the two Smilers, the dog and another player.
import {
  circle, ellipse, rect, seg, limb, poly, union, blend, cut, clip, rough, grow, outline, everywhere,
  body, shade, fbm, noise, smooth, rng,
} from './raster.mjs';

// Large surfaces are neutral greys or browns whose channels step through the game's colour bands
// together, so the per-channel posterize warms them instead of breaking them into patches.
const SKIN_A = [146, 146, 142];      // the chaser's ashen hide
const EYE_HOT = [255, 238, 170];     // a burning eye's core
const EMBER = [190, 84, 24];         // the halo around it, dim enough to fade in the dark
const SHROUD = [42, 40, 40];         // the stalker's rags
const PORCELAIN = [192, 190, 186];   // the stalker's mask
const TV_CASE = [130, 80, 40];
const SCREEN_LIT = [208, 238, 214];  // the teleporter's screen, bright
const SCREEN_DIM = [52, 78, 70];
const SUIT = [24, 22, 24];           // the Smiler's suit
const PALE = [170, 170, 170];        // Smiler2's skin, held under its glow threshold
const FUR = [160, 80, 36];
const FUR_LIGHT = [220, 130, 64];
const SKIN = [210, 130, 90];
const HOODIE = [112, 56, 30];

/** Dark blotches and scratches over whatever is already painted. */
function grime(p, seed, amount = 0.4, scale = 9) {
  p.fill(everywhere(), (x, y) => {
    const n = fbm(x, y, scale, seed, 4), s = noise(x * 0.9, y * 0.07, seed + 5);
    const dirt = smooth(0.5, 0.8, n) * amount + (s > 0.93 ? 0.25 : 0);
    return [14, 14, 14, dirt];
  }, { mode: 'atop' });
}

/** Soft shadow toward the feet: the flashlight finds the top of a thing first. */
function legShadow(p, y0, y1, k = 0.45) {
  p.fill(everywhere(), (x, y) => [6, 6, 6, smooth(y0, y1, y) * k], { mode: 'atop' });
}

/** A hand of long crooked fingers from a wrist toward the tips. */
function claws(wx, wy, tips, r = 1.5) {
  return union(...tips.map(([tx, ty]) => {
    const mx = (wx + tx) / 2 + (ty - wy) * 0.12, my = (wy + ty) / 2;
    return limb([[wx, wy, r + 0.4], [mx, my, r], [tx, ty, 0.5]]);
  }));
}

// ---------------------------------------------------------------- enemy 1: the chaser

function entA(p) {
  const head = ellipse(40, 20, 10.5, 14.5, 0.12);
  const torso = blend(4, ellipse(40, 60, 13.5, 18), ellipse(40, 88, 9.5, 9));
  const arms = union(
    limb([[24, 46, 5], [14, 77, 3.6], [8, 106, 3], [10, 122, 2.8]]),
    limb([[56, 46, 5], [66, 74, 3.6], [72, 102, 3], [70, 120, 2.8]]),
  );
  const legs = union(
    limb([[35, 92, 5.5], [27, 122, 3.6], [31, 150, 3], [25, 157, 2.4]]),
    limb([[45, 92, 5.5], [53, 122, 3.6], [49, 150, 3], [56, 157, 2.4]]),
  );
  const hands = union(
    claws(10, 122, [[2, 146], [6, 150], [11, 150], [16, 145]]),
    claws(70, 120, [[63, 144], [68, 149], [73, 149], [78, 142]]),
  );
  const all = blend(3.5, head, seg(40, 31, 41, 44, 4.2, 3.6), torso, seg(23, 46, 57, 46, 5), arms, legs);
  p.fill(hands, body(hands, shade(SKIN_A, 0.55), { depth: 1.5, seed: 3 }));
  p.fill(all, body(all, SKIN_A, { depth: 7, seed: 2, grime: 0.45 }));
  // ribs and a sunken belly
  for (let i = 0; i < 5; i++) {
    const y = 50 + i * 6;
    p.fill(clip(outline(ellipse(40, y + 4, 12 - i, 4.5), 1.3), torso), [48, 48, 46], { mode: 'atop', alpha: 0.8 });
  }
  p.fill(seg(40, 44, 40, 78, 0.8), [56, 56, 54], { mode: 'atop', alpha: 0.7 });
  legShadow(p, 95, 160, 0.5);
  // face: sockets, hanging jaw, the eyes
  p.fill(ellipse(34.5, 17.5, 4.3, 3.6, -0.2), [22, 12, 8]);
  p.fill(ellipse(45.5, 17.5, 4.3, 3.6, 0.2), [22, 12, 8]);
  p.fill(circle(35, 18, 2.9), EMBER, { alpha: 0.85 });
  p.fill(circle(45, 18, 2.9), EMBER, { alpha: 0.85 });
  p.fill(circle(35, 18, 1.7), EYE_HOT, { glow: true });
  p.fill(circle(45, 18, 1.7), EYE_HOT, { glow: true });
  const mouth = ellipse(40.5, 29.5, 6.5, 5.5);
  p.fill(mouth, [40, 6, 6]);
  const teeth = [];
  for (let i = 0; i < 6; i++) {
    const x = 35.5 + i * 2;
    teeth.push(poly([[x - 0.9, 25.2], [x + 0.9, 25.2], [x, 28.6 + (i % 2)]]));
    teeth.push(poly([[x - 0.9, 34.4], [x + 0.9, 34.4], [x + 0.2, 31 - (i % 2)]]));
  }
  p.fill(clip(union(...teeth), grow(mouth, 0.6)), [180, 176, 160]);
  grime(p, 11, 0.35);
}

// ---------------------------------------------------------------- enemy 2: the stalker

function entB(p) {
  const hood = ellipse(42, 25, 15.5, 18, 0.15);
  const robe = rough(poly([[27, 36], [57, 38], [66, 80], [75, 157], [5, 157], [15, 80]]), 3.2, 5, 21);
  const sleeves = union(
    limb([[25, 42, 6.5], [14, 70, 6], [12, 92, 6.5]]),
    limb([[59, 44, 6.5], [68, 72, 6], [67, 96, 6.5]]),
  );
  const cloth = union(hood, robe, sleeves);
  p.fill(cloth, (x, y) => {
    const fold = 0.55 + 0.45 * Math.abs(Math.sin(x * 0.55 + fbm(x, y, 14, 22) * 6));
    const c = body(cloth, SHROUD, { depth: 6, seed: 23, grime: 0.5 })(x, y);
    return shade(c, 0.55 + 0.45 * fold);
  });
  // the tattered hem: torn strips hanging to the floor
  const r = rng(7);
  for (let i = 0; i < 9; i++) {
    const x = 10 + i * 7.5 + r() * 3;
    p.fill(seg(x, 140, x + r() * 4 - 2, 158, 2.2 + r(), 0.6), shade(SHROUD, 0.7));
  }
  // the dark of the hood and the pale mask inside it
  p.fill(ellipse(42, 28, 11.5, 13.5, 0.15), [10, 7, 6]);
  const mask = ellipse(42.5, 29, 8.3, 11, 0.12);
  p.fill(mask, body(mask, PORCELAIN, { depth: 4, seed: 24, grime: 0.3, light: [0.2, -1] }));
  p.fill(ellipse(39, 26, 2.2, 3.2, 0.1), [4, 2, 2]);
  p.fill(ellipse(46.5, 26.5, 2.2, 3.2, 0.2), [4, 2, 2]);
  p.fill(union(seg(37, 34.5, 42, 36.5, 0.6), seg(42, 36.5, 48, 34, 0.6)), [30, 12, 10]);
  p.fill(union(seg(45, 19, 44, 24, 0.35), seg(44, 24, 46.5, 30, 0.35), seg(46.5, 30, 45, 38, 0.3)), [60, 46, 38]);
  // long pale fingers hanging out of the sleeves
  const hands = union(
    claws(12, 96, [[5, 118], [9, 121], [13, 121], [17, 117]], 1.3),
    claws(67, 100, [[61, 121], [65, 124], [70, 123], [74, 118]], 1.3),
  );
  p.fill(hands, body(hands, shade(PORCELAIN, 0.78), { depth: 1.4, seed: 25 }));
  legShadow(p, 90, 160, 0.4);
  grime(p, 26, 0.3);
}

// ---------------------------------------------------------------- enemy 3: the teleporter

function entC(p) {
  const limbs = union(
    limb([[40, 48, 4.5], [40, 62, 4.5], [39, 88, 5]]),                       // spine
    limb([[29, 52, 3.4], [14, 64, 2.8], [6, 44, 2.4], [3, 30, 2]]),          // left arm raised, bent back
    limb([[51, 52, 3.4], [64, 70, 2.8], [76, 84, 2.4], [74, 102, 2]]),        // right arm reaching
    limb([[35, 90, 4], [24, 116, 3.2], [30, 140, 2.8], [22, 157, 2.4]]),
    limb([[44, 90, 4], [58, 112, 3.2], [52, 138, 2.8], [60, 157, 2.4]]),
  );
  const coat = poly([[27, 45], [53, 45], [57, 70], [61, 101], [55, 96], [51, 105], [45, 97], [40, 107], [35, 97], [29, 104], [25, 96], [19, 101], [23, 70]]);
  const stuff = union(limbs, seg(29, 50, 51, 50, 3.6));
  p.fill(stuff, body(stuff, [74, 74, 72], { depth: 3, seed: 32 }));
  p.fill(coat, body(coat, [48, 46, 46], { depth: 5, seed: 33, grime: 0.5 }));
  p.fill(union(claws(3, 30, [[0, 18], [3, 16], [7, 18]], 1.1), claws(74, 102, [[69, 114], [73, 116], [78, 113]], 1.1)), [40, 40, 38]);
  // cables from the set into the neck
  p.fill(union(seg(36, 40, 34, 50, 0.9), seg(44, 40, 47, 52, 0.9), seg(40, 40, 41, 49, 0.7)), [20, 16, 14]);
  // the television head, askew
  const set = grow(poly([[17, 8], [63, 4], [65, 40], [19, 43]]), 2.5);
  p.fill(set, body(set, TV_CASE, { depth: 4, seed: 34, grime: 0.5 }));
  p.fill(union(seg(34, 6, 22, -6, 0.8), seg(46, 5, 58, -8, 0.8)), [30, 26, 22]);
  const screen = grow(poly([[22, 11], [57, 8], [59, 35], [24, 38]]), 1.5);
  p.fill(screen, (x, y) => shade(SCREEN_DIM, 0.6 + 0.6 * noise(x * 1.7, y * 2.3, 35)));
  // an eye staring out of the static, scanlines cutting through it
  const eye = clip(ellipse(40.5, 23, 13, 7.5, -0.07), screen);
  const lines = union(...[15, 19, 27, 31].map((y) => rect(20, y, 62, y + 1)));
  p.fill(cut(eye, lines), SCREEN_LIT, { glow: true });
  p.fill(circle(41, 23, 5), [30, 60, 56]);
  p.fill(circle(41, 23, 2.6), [4, 8, 8]);
  p.fill(circle(43, 21.3, 1.1), SCREEN_LIT, { glow: true });
  grime(p, 36, 0.3);
  // it never quite holds still
  p.shiftRows(60, 63, 3).shiftRows(118, 121, -3);
}

// ---------------------------------------------------------------- the Smilers (face at 0.075 of the height)

function smilerBody(p, cloth, skin, seed) {
  const shape = union(
    seg(26, 24, 26, 32, 3),
    limb([[26, 32, 7], [26, 66, 6.5], [26, 92, 6]]),
    limb([[19, 36, 3.4], [13, 70, 2.8], [10, 104, 2.4], [11, 116, 2]]),
    limb([[33, 36, 3.4], [39, 70, 2.8], [42, 104, 2.4], [41, 116, 2]]),
    limb([[23, 92, 4], [20, 132, 3.2], [20, 170, 2.6], [16, 175, 2.2]]),
    limb([[29, 92, 4], [32, 132, 3.2], [32, 170, 2.6], [36, 175, 2.2]]),
  );
  p.fill(shape, body(shape, cloth, { depth: 4, seed, grime: 0.35 }));
  const hands = union(claws(11, 116, [[7, 134], [10, 136], [13, 135]], 1.1), claws(41, 116, [[39, 135], [42, 136], [45, 134]], 1.1));
  p.fill(hands, body(hands, skin, { depth: 1.3, seed: seed + 1 }));
  legShadow(p, 110, 176, 0.45);
}

function smiler(p) {
  smilerBody(p, SUIT, [150, 150, 148], 41);
  const head = ellipse(26, 13, 10.5, 12.5);
  p.fill(head, body(head, [176, 176, 172], { depth: 5, seed: 43, grime: 0.25, light: [0, -1] }));
  // eyes: small white points in dark hollows
  p.fill(ellipse(21.5, 8.3, 3, 2.4, 0.2), [26, 20, 18]);
  p.fill(ellipse(30.5, 8.3, 3, 2.4, -0.2), [26, 20, 18]);
  p.fill(circle(21.7, 8.5, 1.1), [255, 250, 240], { glow: true });
  p.fill(circle(30.3, 8.5, 1.1), [255, 250, 240], { glow: true });
  // the grin, ear to ear, full of teeth
  const grin = cut(ellipse(26, 13.8, 9.3, 6.3), ellipse(26, 9.8, 10, 5.2));
  p.fill(grow(grin, 0.7), [34, 8, 8]);
  p.fill(cut(grin, union(...[18, 21, 24, 27, 30, 33].map((x) => rect(x, 10, x + 0.7, 24)))), [255, 248, 232], { glow: true });
  p.fill(outline(ellipse(26, 14.1, 7.6, 3.4), 0.7), [60, 14, 12], { mode: 'atop' });
  grime(p, 44, 0.2);
}

function smiler2(p) {
  smilerBody(p, [108, 108, 108], PALE, 51);
  const head = ellipse(26, 13, 9.5, 12.5, 0.08);
  p.fill(head, body(head, PALE, { depth: 5, seed: 53, grime: 0.3, light: [0, -1] }));
  // wet black hair hanging down both sides of the face
  const hair = union(
    rough(poly([[15, 2], [37, 2], [39, 46], [33, 40], [31, 12], [21, 12], [20, 42], [13, 48]]), 1.4, 3, 54),
    ellipse(26, 3.5, 11, 4.5),
  );
  p.fill(hair, (x, y) => shade([24, 18, 18], 0.6 + 0.8 * noise(x * 1.3, y * 0.12, 55)));
  // wide round eyes with red-hot pupils, a black mouth hanging open
  p.fill(circle(22.4, 11, 3), [20, 4, 4]);
  p.fill(circle(29.6, 11, 3), [20, 4, 4]);
  p.fill(circle(22.4, 11, 2.5), [170, 30, 20]);
  p.fill(circle(29.6, 11, 2.5), [170, 30, 20]);
  p.fill(circle(22.4, 11, 1.6), [255, 206, 180], { glow: true });
  p.fill(circle(29.6, 11, 1.6), [255, 206, 180], { glow: true });
  p.fill(ellipse(26, 20, 3.4, 4.6), [10, 2, 2]);
  p.fill(union(seg(22.3, 15, 21.5, 21, 0.35), seg(29.7, 15, 30.4, 21, 0.35)), [90, 20, 18]);
  grime(p, 56, 0.25);
}

// ---------------------------------------------------------------- the dog

function dog(p) {
  const hips = ellipse(29.5, 108, 23, 16);
  const chest = blend(6, ellipse(29.5, 76, 15, 22), hips);
  const legs = union(limb([[22, 84, 5.5], [21, 112, 4.6], [20, 124, 5]]), limb([[37, 84, 5.5], [38, 112, 4.6], [39, 124, 5]]));
  const head = blend(4, ellipse(29.5, 34, 15, 14), ellipse(29.5, 48, 8, 7.5));
  const ears = union(
    limb([[17, 26, 5.5], [9, 38, 5], [8, 50, 4]]),
    limb([[42, 26, 5.5], [50, 38, 5], [51, 50, 4]]),
  );
  const tail = limb([[50, 112, 3], [57, 118, 2.6], [56, 126, 2]]);
  const coat = union(chest, legs, tail);
  const fur = (shape, c, seed) => (x, y) => {
    const base = body(shape, c, { depth: 8, seed, grime: 0.3 })(x, y);
    return shade(base, 0.82 + 0.3 * noise(x * 1.1, y * 0.35, seed + 1));
  };
  p.fill(coat, fur(coat, FUR, 61));
  p.fill(ellipse(29.5, 72, 9, 15), FUR_LIGHT, { mode: 'atop', alpha: 0.6 });
  p.fill(rect(12, 121, 26, 128, 3), shade(FUR, 0.8));
  p.fill(rect(33, 121, 47, 128, 3), shade(FUR, 0.8));
  p.fill(head, fur(head, FUR, 62));
  p.fill(ears, fur(ears, shade(FUR, 0.55), 63));
  p.fill(ellipse(29.5, 48, 7, 6), FUR_LIGHT, { mode: 'atop', alpha: 0.8 });
  p.fill(ellipse(29.5, 44, 3.6, 2.6), [16, 10, 8]);
  p.fill(union(seg(29.5, 46, 29.5, 50, 0.5), seg(26, 51, 29.5, 50, 0.5), seg(33, 51, 29.5, 50, 0.5)), [40, 24, 18]);
  p.fill(ellipse(29.5, 54, 2.6, 3.2), [196, 60, 60]);
  for (const x of [23, 36]) {
    p.fill(circle(x, 34, 2.6), [20, 12, 8]);
    p.fill(circle(x + 0.7, 33.2, 0.8), [210, 200, 180]);
  }
  p.fill(clip(rect(12, 58, 48, 62), ellipse(29.5, 62, 14, 8)), [150, 30, 24]);
  p.fill(circle(29.5, 64, 1.8), [200, 176, 90]);
  legShadow(p, 100, 128, 0.35);
  grime(p, 64, 0.25);
}

// ---------------------------------------------------------------- another player

function player(p) {
  const legs = union(limb([[28, 96, 6], [27, 124, 5], [26, 146, 4.8]]), limb([[40, 96, 6], [42, 124, 5], [43, 146, 4.8]]));
  p.fill(legs, body(legs, [50, 50, 56], { depth: 4, seed: 71 }));
  p.fill(union(rect(18, 143, 32, 150, 2), rect(37, 143, 51, 150, 2)), [30, 26, 24]);
  const torso = grow(poly([[22, 42], [46, 42], [50, 100], [18, 100]]), 4);
  const armL = limb([[22, 48, 5], [14, 74, 4.4], [16, 96, 4]]);
  const armR = limb([[46, 48, 5], [54, 66, 4.4], [46, 76, 4]]);
  const hoodie = union(torso, armL, armR);
  p.fill(hoodie, body(hoodie, HOODIE, { depth: 6, seed: 72, grime: 0.4 }));
  p.fill(union(seg(27, 48, 25, 84, 1.3), seg(41, 48, 43, 84, 1.3)), [30, 20, 16], { mode: 'atop' });
  p.fill(rect(24, 78, 44, 90, 2), shade(HOODIE, 0.7), { mode: 'atop' });
  // head in the hood
  const hood = ellipse(34, 28, 12.5, 15);
  p.fill(hood, body(hood, HOODIE, { depth: 5, seed: 73 }));
  p.fill(ellipse(34, 31, 8, 10), [26, 18, 14]);
  const face = ellipse(34, 32, 6, 8);
  p.fill(face, body(face, SKIN, { depth: 3, seed: 74, light: [0.6, 0.4] }));
  p.fill(circle(31.5, 31, 0.9), [20, 14, 10]);
  p.fill(circle(36.5, 31, 0.9), [20, 14, 10]);
  // the flashlight, held forward, its lens lit
  p.fill(circle(17, 96, 4), SKIN);
  p.fill(seg(46, 76, 58, 72, 3.4, 3.4), [56, 52, 48]);
  p.fill(circle(46, 76, 3.6), SKIN);
  p.fill(ellipse(60, 71.5, 4.6, 5.4, -0.3), [90, 84, 76]);
  p.fill(ellipse(61, 71.3, 3.4, 4.2, -0.3), [255, 244, 210]);
  p.fill(circle(61, 71, 8), [255, 230, 170], { alpha: 0.22 });
  legShadow(p, 100, 150, 0.35);
  grime(p, 75, 0.25);
}

export const CREATURES = [
  { name: 'entA', w: 80, h: 160, kind: 'sprite', glow: 560, draw: entA },
  { name: 'entB', w: 80, h: 160, kind: 'sprite', glow: 0, draw: entB },
  { name: 'entC', w: 80, h: 160, kind: 'sprite', glow: 480, draw: entC },
  { name: 'smiler', w: 52, h: 176, kind: 'sprite', glow: 600, draw: smiler },
  { name: 'smiler2', w: 52, h: 176, kind: 'sprite', glow: 560, draw: smiler2 },
  { name: 'dog', w: 59, h: 128, kind: 'sprite', glow: 0, draw: dog },
  { name: 'player', w: 67, h: 150, kind: 'sprite', glow: 0, draw: player },
];
