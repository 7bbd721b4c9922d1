// The view surface: the frame shown through one image over engine memory, and the name tags above it.
import { E, buffer, shell, str } from '../platform/engine.js';
import { $, clamp } from '../core/text.js';

const TAG_FONT = '"Courier New", monospace';
const TAG_BOX = 'rgba(0, 0, 0, 0.55)';
const TAG_INK = '#f2ecdc';

let ctx = null;
let IMGD = null;
let imgBuf = null;
let imgPtr = 0;
let tagsShown = false;

// The image is made once per frame buffer, and again only if the engine's memory grew.
function image() {
  const ptr = E.dm_fb();
  if (!IMGD || imgBuf !== buffer() || imgPtr !== ptr) {
    const w = E.dm_rw(), h = E.dm_rh();
    IMGD = new ImageData(new Uint8ClampedArray(buffer(), ptr, w * h * 4), w, h);
    imgBuf = buffer();
    imgPtr = ptr;
  }
  return IMGD;
}

export function initView() {
  const view = $('view');
  ctx = view.getContext('2d', { alpha: false });
  shell.viewResized = (w, h) => {
    view.width = w;
    view.height = h;
    IMGD = null;
  };
  shell.present = () => {
    ctx.putImageData(image(), 0, 0);
    drawTags();
  };
}

export function drawTags() {
  const n = E.dm_tag_count();
  const canvas = $('tags');
  const t = canvas.getContext('2d');
  if (!n) {
    if (tagsShown) t.clearRect(0, 0, canvas.width, canvas.height);
    tagsShown = false;
    return;
  }
  const recs = new Float64Array(buffer(), E.dm_tags(), n * 4);
  const dpr = Math.min(2, window.devicePixelRatio || 1);
  const W = window.innerWidth, H = window.innerHeight;
  if (canvas.width !== Math.round(W * dpr) || canvas.height !== Math.round(H * dpr)) {
    canvas.width = Math.round(W * dpr);
    canvas.height = Math.round(H * dpr);
  }
  t.setTransform(dpr, 0, 0, dpr, 0, 0);
  t.clearRect(0, 0, W, H);
  const RW = E.dm_rw(), RH = E.dm_rh();
  const sc = Math.min(W / RW, H / RH);
  const ox = (W - RW * sc) / 2, oy = (H - RH * sc) / 2;
  for (let i = 0; i < n; i++) {
    const name = str(E.dm_player_name(recs[i * 4]));
    const p = E.dm_unfish(recs[i * 4 + 1], recs[i * 4 + 2]);
    const [fx, fy] = new Float64Array(buffer(), p, 2);
    const X = ox + fx * sc, Y = oy + fy * sc - 4;
    const size = clamp(Math.round(24 / Math.sqrt(recs[i * 4 + 3])), 11, 22);
    if (Y < 0 || X < 0 || X > W) continue;
    t.font = `bold ${size}px ${TAG_FONT}`;
    const tw = t.measureText(name).width;
    t.fillStyle = TAG_BOX;
    t.fillRect(X - tw / 2 - 5, Y - size - 2, tw + 10, size + 5);
    t.fillStyle = TAG_INK;
    t.textAlign = 'center';
    t.textBaseline = 'bottom';
    t.fillText(name, X, Y + 1);
  }
  tagsShown = true;
}
