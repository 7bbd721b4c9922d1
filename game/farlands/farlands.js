// The Farlands' page side: the sky panorama and the six shapes drawn on a canvas for the engine, and the crash
// screen that ends a visit.
import { SHAPES, engine } from '../platform/engine.js';
import { present } from '../render/view.js';

const SKYW = 1024, SKYH = 384;
const SHAPE_PX = 96;
const SHAPE_GLOW = 1;
const TILE = 16;
const MAGENTA = '#f800f8', NEAR_BLACK = '#050505';
const NEBULAE = [
  { x: 260, y: 120, R: 120, c: [150, 40, 190, 0.07] },
  { x: 760, y: 170, R: 150, c: [30, 120, 200, 0.06] },
  { x: 520, y: 60, R: 80, c: [220, 60, 90, 0.05] },
];
const BLOBS = 40, STARS = 900, GALAXY_PIXELS = 2200;
const CRASH_SCREEN_MS = 1500;
const CRASH_TITLE = 'drevmoor.exe has stopped working';
const CRASH_TEXT = 'A problem caused the program to stop working correctly.\nYour achievements were saved before the crash.';
const CRASH_DUMP = [
  'Unhandled exception 0xC0000005 (ACCESS_VIOLATION) at 0x00F4R1A7D5',
  'Attempt to read texture "missing.vtf" -> null',
  '  at Moon.collide (farlands:404)',
  '  at Player.touch (player:66)',
  '  at World.tick (world:1)',
  '  at <anonymous>',
  'registers: EAX=0000DEAD EBX=0000B00F ECX=00000000 EDX=FFFFFFFF',
  'stack: 6D 6F 6F 6E 20 69 73 20 6E 6F 74 20 72 65 61 6C',
];

const r = Math.random;
const $ = (id) => document.getElementById(id);
const rgba = ([red, green, blue], a) => `rgba(${red}, ${green}, ${blue}, ${a})`;

function surface(w, h) {
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  return c.getContext('2d', { willReadFrequently: true });
}

// The sky panorama: gradient, nebulae, stars, the galaxy band, the Earth and a ringed planet, as RGBA bytes.
export function buildSky() {
  const g = surface(SKYW, SKYH);
  const fade = g.createLinearGradient(0, 0, 0, SKYH);
  fade.addColorStop(0, '#02010a');
  fade.addColorStop(0.6, '#070420');
  fade.addColorStop(1, '#130824');
  g.fillStyle = fade;
  g.fillRect(0, 0, SKYW, SKYH);
  for (const n of NEBULAE)
    for (let i = 0; i < BLOBS; i++) {
      const a = 2 * Math.PI * r(), d = n.R * r(), br = n.R * (0.2 + 0.5 * r());
      const cx = n.x + d * Math.cos(a), cy = n.y + 0.5 * d * Math.sin(a);
      const blob = g.createRadialGradient(cx, cy, 0, cx, cy, br);
      blob.addColorStop(0, rgba(n.c, n.c[3]));
      blob.addColorStop(1, rgba(n.c, 0));
      g.fillStyle = blob;
      g.fillRect(0, 0, SKYW, SKYH);
    }
  for (let i = 0; i < STARS; i++) {
    const b = r();
    g.fillStyle = b > 0.97 ? '#fff6d8' : b > 0.9 ? '#cfe0ff' : rgba([255, 255, 255], 0.3 + 0.5 * r());
    const size = b > 0.985 ? 2 : 1;
    g.fillRect(Math.trunc(SKYW * r()), Math.trunc(SKYH * 0.98 * r()), size, size);
  }
  g.save();
  g.translate(512, 134.4);
  g.rotate(-0.12);
  for (let i = 0; i < GALAXY_PIXELS; i++) {
    const x = SKYW * (r() - 0.5), y = 26 * (r() + r() + r() - 1.5);
    g.fillStyle = rgba([255, 240, 220], 0.35 * r());
    g.fillRect(x, y, 1, 1);
  }
  g.restore();
  const earth = g.createRadialGradient(170, 88, 4, 180, 100, 34);
  earth.addColorStop(0, '#7fd0ff');
  earth.addColorStop(0.55, '#2a6fc0');
  earth.addColorStop(1, '#0a1d48');
  disc(g, 180, 100, 34, earth);
  g.fillStyle = rgba([70, 160, 80], 0.85);
  ellipse(g, 172, 98, 12, 8, 0.5);
  ellipse(g, 192, 110, 8, 5, -0.3);
  g.fillStyle = rgba([255, 255, 255], 0.55);
  ellipse(g, 184, 84, 14, 3, 0.2);
  const planet = g.createRadialGradient(682, 72, 3, 690, 80, 26);
  planet.addColorStop(0, '#ffe2a8');
  planet.addColorStop(1, '#8a4a20');
  disc(g, 690, 80, 26, planet);
  g.beginPath();
  g.ellipse(690, 80, 52, 11, -0.25, 0, 2 * Math.PI);
  g.lineWidth = 3;
  g.strokeStyle = rgba([240, 210, 160], 0.8);
  g.stroke();
  return g.getImageData(0, 0, SKYW, SKYH).data;
}

function disc(g, x, y, rad, style) {
  g.beginPath();
  g.arc(x, y, rad, 0, 2 * Math.PI);
  g.fillStyle = style;
  g.fill();
}

function ellipse(g, x, y, rx, ry, turn) {
  g.beginPath();
  g.ellipse(x, y, rx, ry, turn, 0, 2 * Math.PI);
  g.fill();
}

// The missing texture as a fill: 16-pixel tiles of magenta with two near-black quarters, from the origin.
function checker(g) {
  const t = surface(TILE, TILE);
  t.fillStyle = MAGENTA;
  t.fillRect(0, 0, TILE, TILE);
  t.fillStyle = NEAR_BLACK;
  t.fillRect(0, 0, TILE / 2, TILE / 2);
  t.fillRect(TILE / 2, TILE / 2, TILE / 2, TILE / 2);
  return g.createPattern(t.canvas, 'repeat');
}

const poly = (...pts) => (g) => {
  g.moveTo(pts[0], pts[1]);
  for (let i = 2; i < pts.length; i += 2) g.lineTo(pts[i], pts[i + 1]);
  g.closePath();
};
const oval = (x, y, rx, ry, from = 0, to = 2 * Math.PI) => (g) => g.ellipse(x, y, rx, ry, 0, from, to);
const box = (x, y, w, h) => (g) => g.rect(x, y, w, h);

// Each shape's areas in drawing order: the outline, whether it wears the pattern, the shade laid over it (a colour,
// or a function making the fill on the surface), and the fill rule.
const SHAPE_AREAS = {
  pyr: [[poly(48, 4, 6, 90, 48, 92), true], [poly(48, 4, 48, 92, 90, 80), true, 'rgba(0, 0, 0, 0.42)']],
  cone: [[poly(48, 2, 14, 84, 82, 84), true], [oval(48, 84, 34, 9), true, 'rgba(0, 0, 0, 0.42)']],
  cube: [
    [poly(48, 8, 88, 26, 48, 44, 8, 26), true],
    [poly(8, 26, 48, 44, 48, 92, 8, 72), true, 'rgba(0, 0, 0, 0.25)'],
    [poly(48, 44, 88, 26, 88, 72, 48, 92), true, 'rgba(0, 0, 0, 0.42)'],
  ],
  cyl: [
    [box(18, 14, 60, 72), true],
    [box(52, 14, 26, 72), false, 'rgba(0, 0, 0, 0.3)'],
    [oval(48, 86, 30, 8, 0, Math.PI), true],
    [oval(48, 14, 30, 8), true, 'rgba(255, 255, 255, 0.12)'],
  ],
  ring: [[(g) => {
    g.arc(48, 48, 42, 0, 2 * Math.PI);
    g.moveTo(70, 48);
    g.arc(48, 48, 22, 0, 2 * Math.PI);
  }, true, null, 'evenodd']],
  ball: [[(g) => g.arc(48, 48, 44, 0, 2 * Math.PI), true, (g) => {
    const light = g.createRadialGradient(34, 32, 6, 48, 48, 46);
    light.addColorStop(0, 'rgba(255, 255, 255, 0.18)');
    light.addColorStop(1, 'rgba(0, 0, 0, 0.55)');
    return light;
  }]],
};

// One shape's sprite record, drawn on a transparent surface.
export function moonSprite(shape) {
  const areas = SHAPE_AREAS[shape];
  if (!areas) throw new RangeError('no such shape: ' + shape);
  const g = surface(SHAPE_PX, SHAPE_PX);
  const pattern = checker(g);
  for (const [outline, patterned, shade, rule = 'nonzero'] of areas) {
    g.beginPath();
    outline(g);
    if (patterned) {
      g.fillStyle = pattern;
      g.fill(rule);
    }
    if (shade) {
      g.fillStyle = typeof shade === 'function' ? shade(g) : shade;
      g.fill(rule);
    }
  }
  return { w: SHAPE_PX, h: SHAPE_PX, data: g.getImageData(0, 0, SHAPE_PX, SHAPE_PX).data };
}

let crashTimer = 0;

// The crash screen's texts, and the layer shown over everything.
function showCrash() {
  $('crashTitle').textContent = CRASH_TITLE;
  $('crashText').textContent = CRASH_TEXT;
  $('crashDump').textContent = CRASH_DUMP.join('\n');
  $('crash').hidden = false;
}

// What the engine asks of the page for the Farlands.
export const farlandsPort = {
  moonArt() {
    engine.loadSky(buildSky());
    for (const shape of SHAPES) {
      const s = moonSprite(shape);
      engine.loadSprite('m_' + shape, s.data, s.w, s.h, SHAPE_GLOW);
    }
  },
  crashScreen() {
    if (document.pointerLockElement) document.exitPointerLock();
    present(engine.frame());
    clearTimeout(crashTimer);
    crashTimer = setTimeout(showCrash, CRASH_SCREEN_MS);
  },
};

export function initFarlands() {
  $('crashBtn').addEventListener('click', () => location.reload());
}
