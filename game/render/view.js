// The view surface: the finished frame shown through one image over engine memory, and the name tags above it.
import { buffer } from '../platform/engine.js';
import { $, clamp } from '../core/text.js';

const TAG_FONT = '"Courier New", monospace';
const TAG_BOX = 'rgba(0, 0, 0, 0.55)';
const TAG_INK = '#f2ecdc';

let view = null;
let ctx = null;
// The tag surface and its context, looked up once rather than every frame.
let tags = null;
let tagCtx = null;
let IMGD = null;
let imgBuf = null;
let imgPtr = 0;
let tagsShown = false;

// The image is made once per frame buffer, and again only if the frame's size or place or engine memory changed.
function image(f) {
  if (!IMGD || imgBuf !== buffer() || imgPtr !== f.fb || IMGD.width !== f.rw || IMGD.height !== f.rh) {
    if (view.width !== f.rw || view.height !== f.rh) {
      view.width = f.rw;
      view.height = f.rh;
    }
    IMGD = new ImageData(new Uint8ClampedArray(buffer(), f.fb, f.rw * f.rh * 4), f.rw, f.rh);
    imgBuf = buffer();
    imgPtr = f.fb;
  }
  return IMGD;
}

export function initView() {
  view = $('view');
  ctx = view.getContext('2d', { alpha: false });
  tags = $('tags');
  tagCtx = tags.getContext('2d');
}

// Shows a finished frame and its name tags.
export function present(f) {
  if (!f.rw) return;
  ctx.putImageData(image(f), 0, 0);
  drawTags(f);
}

export function drawTags(f) {
  const canvas = tags;
  const t = tagCtx;
  if (!f.tags.length) {
    if (tagsShown) t.clearRect(0, 0, canvas.width, canvas.height);
    tagsShown = false;
    return;
  }
  const dpr = Math.min(2, window.devicePixelRatio || 1);
  const W = window.innerWidth, H = window.innerHeight;
  if (canvas.width !== Math.round(W * dpr) || canvas.height !== Math.round(H * dpr)) {
    canvas.width = Math.round(W * dpr);
    canvas.height = Math.round(H * dpr);
  }
  t.setTransform(dpr, 0, 0, dpr, 0, 0);
  t.clearRect(0, 0, W, H);
  const sc = Math.min(W / f.rw, H / f.rh);
  const ox = (W - f.rw * sc) / 2, oy = (H - f.rh * sc) / 2;
  for (const tag of f.tags) {
    const X = ox + tag.x * sc, Y = oy + tag.y * sc - 4;
    const size = clamp(Math.round(24 / Math.sqrt(tag.d)), 11, 22);
    if (Y < 0 || X < 0 || X > W) continue;
    t.font = `bold ${size}px ${TAG_FONT}`;
    const tw = t.measureText(tag.name).width;
    t.fillStyle = TAG_BOX;
    t.fillRect(X - tw / 2 - 5, Y - size - 2, tw + 10, size + 5);
    t.fillStyle = TAG_INK;
    t.textAlign = 'center';
    t.textBaseline = 'bottom';
    t.fillText(tag.name, X, Y + 1);
  }
  tagsShown = true;
}
