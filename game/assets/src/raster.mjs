// A small software painter for the pictures: supersampled distance shapes, noise, a glow mask, PNG/PPM output.
import zlib from 'node:zlib';

const SS = 4; // samples per pixel along each axis
const PNG_SIG = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);

// ---------------------------------------------------------------- noise

function hash(ix, iy, seed) {
  let h = (ix * 374761393 + iy * 668265263 + seed * 1442695041) | 0;
  h = Math.imul(h ^ (h >>> 13), 1274126177);
  return ((h ^ (h >>> 16)) >>> 0) / 4294967296;
}

/** Smooth value noise in 0..1. */
export function noise(x, y, seed = 0) {
  const ix = Math.floor(x), iy = Math.floor(y);
  const fx = x - ix, fy = y - iy;
  const sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const a = hash(ix, iy, seed), b = hash(ix + 1, iy, seed);
  const c = hash(ix, iy + 1, seed), d = hash(ix + 1, iy + 1, seed);
  return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}

/** Fractal noise in roughly 0..1; `scale` is the size of the largest blobs in pixels. */
export function fbm(x, y, scale, seed = 0, octaves = 4) {
  let sum = 0, amp = 0.5, norm = 0, f = 1 / scale;
  for (let o = 0; o < octaves; o++) {
    sum += amp * noise(x * f, y * f, seed + o * 17);
    norm += amp; amp *= 0.5; f *= 2;
  }
  return sum / norm;
}

/** Seeded uniform random numbers for scattering details. */
export function rng(seed) {
  let s = seed >>> 0 || 1;
  return () => {
    s ^= s << 13; s ^= s >>> 17; s ^= s << 5; s >>>= 0;
    return s / 4294967296;
  };
}

// ---------------------------------------------------------------- shapes
// A shape is { d(x, y) -> signed distance (negative inside), box: [x0, y0, x1, y1] }.

const inf = [-1e9, -1e9, 1e9, 1e9];

export function circle(cx, cy, r) {
  return { d: (x, y) => Math.hypot(x - cx, y - cy) - r, box: [cx - r, cy - r, cx + r, cy + r] };
}

export function ellipse(cx, cy, rx, ry, rot = 0) {
  const c = Math.cos(rot), s = Math.sin(rot), m = Math.min(rx, ry), R = Math.max(rx, ry);
  return {
    d(x, y) {
      const dx = x - cx, dy = y - cy;
      const u = (dx * c + dy * s) / rx, v = (-dx * s + dy * c) / ry;
      return (Math.hypot(u, v) - 1) * m;
    },
    box: [cx - R, cy - R, cx + R, cy + R],
  };
}

export function rect(x0, y0, x1, y1, round = 0) {
  const cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hw = (x1 - x0) / 2 - round, hh = (y1 - y0) / 2 - round;
  return {
    d(x, y) {
      const qx = Math.abs(x - cx) - hw, qy = Math.abs(y - cy) - hh;
      return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - round;
    },
    box: [x0, y0, x1, y1],
  };
}

/** A segment from a to b whose radius goes from ra to rb: limbs, fingers, strokes. */
export function seg(ax, ay, bx, by, ra, rb = ra) {
  const vx = bx - ax, vy = by - ay, L2 = vx * vx + vy * vy || 1e-9, R = Math.max(ra, rb);
  return {
    d(x, y) {
      const t = Math.min(1, Math.max(0, ((x - ax) * vx + (y - ay) * vy) / L2));
      return Math.hypot(x - ax - vx * t, y - ay - vy * t) - (ra + (rb - ra) * t);
    },
    box: [Math.min(ax, bx) - R, Math.min(ay, by) - R, Math.max(ax, bx) + R, Math.max(ay, by) + R],
  };
}

/** A chain of segments through pts [[x, y, r], ...]. */
export function limb(pts) {
  const parts = [];
  for (let i = 1; i < pts.length; i++) {
    const [ax, ay, ra] = pts[i - 1], [bx, by, rb] = pts[i];
    parts.push(seg(ax, ay, bx, by, ra, rb));
  }
  return union(...parts);
}

export function poly(pts) {
  const n = pts.length;
  let x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (const [x, y] of pts) { x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y); }
  return {
    d(x, y) {
      let best = 1e18, sign = 1;
      for (let i = 0, j = n - 1; i < n; j = i++) {
        const [ax, ay] = pts[j], [bx, by] = pts[i];
        const ex = bx - ax, ey = by - ay, wx = x - ax, wy = y - ay;
        const t = Math.min(1, Math.max(0, (wx * ex + wy * ey) / (ex * ex + ey * ey || 1e-9)));
        const dx = wx - ex * t, dy = wy - ey * t;
        best = Math.min(best, dx * dx + dy * dy);
        const c1 = y >= ay, c2 = y < by, c3 = ex * wy > ey * wx;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
      }
      return sign * Math.sqrt(best);
    },
    box: [x0, y0, x1, y1],
  };
}

export function union(...s) {
  return {
    d(x, y) { let m = 1e9; for (const q of s) m = Math.min(m, q.d(x, y)); return m; },
    box: s.reduce((b, q) => [Math.min(b[0], q.box[0]), Math.min(b[1], q.box[1]), Math.max(b[2], q.box[2]), Math.max(b[3], q.box[3])], [1e9, 1e9, -1e9, -1e9]),
  };
}

/** Union with a fillet of size k, for organic bodies. */
export function blend(k, ...s) {
  const u = union(...s);
  return {
    d(x, y) {
      let d = s[0].d(x, y);
      for (let i = 1; i < s.length; i++) {
        const e = s[i].d(x, y), h = Math.max(k - Math.abs(d - e), 0) / k;
        d = Math.min(d, e) - h * h * k * 0.25;
      }
      return d;
    },
    box: [u.box[0] - k, u.box[1] - k, u.box[2] + k, u.box[3] + k],
  };
}

export function cut(a, b) {
  return { d: (x, y) => Math.max(a.d(x, y), -b.d(x, y)), box: a.box };
}

export function clip(a, b) {
  return { d: (x, y) => Math.max(a.d(x, y), b.d(x, y)), box: a.box };
}

/** Roughens an edge with noise: tattered cloth, corroded metal. */
export function rough(a, amp, scale, seed = 0) {
  return {
    d: (x, y) => a.d(x, y) + (fbm(x, y, scale, seed, 3) - 0.5) * 2 * amp,
    box: [a.box[0] - amp, a.box[1] - amp, a.box[2] + amp, a.box[3] + amp],
  };
}

export function grow(a, r) {
  return { d: (x, y) => a.d(x, y) - r, box: [a.box[0] - r, a.box[1] - r, a.box[2] + r, a.box[3] + r] };
}

export function outline(a, w) {
  return { d: (x, y) => Math.abs(a.d(x, y)) - w / 2, box: [a.box[0] - w, a.box[1] - w, a.box[2] + w, a.box[3] + w] };
}

export function everywhere() {
  return { d: () => -1, box: inf };
}

// ---------------------------------------------------------------- colour helpers

export const mix = (a, b, t) => a.map((v, i) => v + (b[i] - v) * t);
export const shade = (c, k) => c.map((v) => v * k);
export const clamp01 = (t) => Math.min(1, Math.max(0, t));
export const smooth = (a, b, x) => { const t = clamp01((x - a) / (b - a)); return t * t * (3 - 2 * t); };

/**
 * Paint that makes a flat shape look rounded: dark at the rim, lit toward `light` (a direction),
 * mottled with noise. `depth` is how far in (pixels) the shape counts as fully rounded.
 */
export function body(shape, base, { depth = 6, light = [-0.5, -0.7], rim = 0.45, grime = 0.35, scale = 6, seed = 1, gloss = 0 } = {}) {
  const e = 0.5;
  return (x, y) => {
    const d = shape.d(x, y);
    const gx = shape.d(x + e, y) - shape.d(x - e, y), gy = shape.d(x, y + e) - shape.d(x, y - e);
    const gl = Math.hypot(gx, gy) || 1;
    const inset = clamp01(-d / depth);
    // outward normal at the rim, facing the viewer in the middle
    const nz = Math.sqrt(1 - (1 - inset) * (1 - inset));
    const nx = (gx / gl) * (1 - nz), ny = (gy / gl) * (1 - nz);
    const lit = Math.max(0, -(nx * light[0] + ny * light[1])) + nz * 0.6;
    const n = fbm(x, y, scale, seed);
    let k = (1 - rim) + rim * lit;
    k *= 1 - grime * (n - 0.3);
    const c = shade(base, k);
    return gloss ? mix(c, [255, 240, 220], gloss * Math.pow(Math.max(0, lit - 0.55) / 0.45, 3)) : c;
  };
}

// ---------------------------------------------------------------- the picture

export class Pic {
  constructor(w, h) {
    this.w = w; this.h = h;
    this.px = new Float32Array(w * h * 4); // premultiplied colour 0..255, alpha 0..1
    this.glow = new Uint8Array(w * h);
    this.view();
  }

  /** Later fills take design coordinates, scaled by s, turned by rot about the origin and moved by (tx, ty). */
  view(s = 1, tx = 0, ty = 0, rot = 0) {
    this.s = s; this.tx = tx; this.ty = ty; this.cr = Math.cos(rot); this.sr = Math.sin(rot);
    return this;
  }

  /** Pixel position to design coordinates. */
  toDesign(x, y) {
    const u = x - this.tx, v = y - this.ty;
    return [(u * this.cr + v * this.sr) / this.s, (-u * this.sr + v * this.cr) / this.s];
  }

  /** The pixel rectangle that a design box covers. */
  toPixels([bx0, by0, bx1, by1]) {
    const xs = [], ys = [];
    for (const [x, y] of [[bx0, by0], [bx1, by0], [bx0, by1], [bx1, by1]]) {
      xs.push(this.s * (x * this.cr - y * this.sr) + this.tx);
      ys.push(this.s * (x * this.sr + y * this.cr) + this.ty);
    }
    return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)];
  }

  /** Fills `shape` with `paint` (an [r, g, b] colour or a function (x, y) -> colour). */
  fill(shape, paint, { alpha = 1, glow = false, mode = 'over' } = {}) {
    const { w, h, s } = this;
    const pb = this.toPixels(shape.box.map((v) => Math.max(-1e6, Math.min(1e6, v))));
    const x0 = Math.max(0, Math.floor(pb[0]) - 1), y0 = Math.max(0, Math.floor(pb[1]) - 1);
    const x1 = Math.min(w - 1, Math.ceil(pb[2]) + 1), y1 = Math.min(h - 1, Math.ceil(pb[3]) + 1);
    const at = (px, py) => { const [X, Y] = this.toDesign(px, py); return shape.d(X, Y) * s; };
    const fn = typeof paint === 'function' ? paint : () => paint;
    for (let y = y0; y <= y1; y++) {
      for (let x = x0; x <= x1; x++) {
        // a cheap reject: the centre is far outside
        const dc = at(x + 0.5, y + 0.5);
        if (dc > 1.5) continue;
        let cov;
        if (dc < -1.5) cov = 1;
        else {
          let n = 0;
          for (let sy = 0; sy < SS; sy++) for (let sx = 0; sx < SS; sx++) {
            if (at(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS) < 0) n++;
          }
          cov = n / (SS * SS);
        }
        if (cov <= 0) continue;
        const c = fn(...this.toDesign(x + 0.5, y + 0.5)), i = (y * w + x) * 4;
        const a = cov * alpha * (c.length > 3 ? c[3] : 1); // a paint may return its own opacity
        if (a <= 0) continue;
        const p = this.px;
        if (mode === 'over') {
          p[i] = c[0] * a + p[i] * (1 - a);
          p[i + 1] = c[1] * a + p[i + 1] * (1 - a);
          p[i + 2] = c[2] * a + p[i + 2] * (1 - a);
          p[i + 3] = a + p[i + 3] * (1 - a);
        } else if (mode === 'atop') { // paints only where something is already painted
          const da = p[i + 3];
          p[i] = c[0] * a * da + p[i] * (1 - a);
          p[i + 1] = c[1] * a * da + p[i + 1] * (1 - a);
          p[i + 2] = c[2] * a * da + p[i + 2] * (1 - a);
        } else if (mode === 'erase') {
          for (let k = 0; k < 4; k++) p[i + k] *= 1 - a;
        }
        if (cov >= 0.5) this.glow[y * w + x] = glow && mode !== 'erase' && p[i + 3] > 0.5 ? 1 : 0;
      }
    }
    return this;
  }

  /** Slides rows y0..y1 sideways by dx pixels, glow mask included: the glitch of a flickering thing. */
  shiftRows(y0, y1, dx) {
    const { w, px, glow } = this;
    for (let y = y0; y <= y1; y++) {
      const row = px.slice(y * w * 4, (y + 1) * w * 4), g = glow.slice(y * w, (y + 1) * w);
      for (let x = 0; x < w; x++) {
        const sx = x - dx, o = (y * w + x) * 4;
        const inside = sx >= 0 && sx < w;
        for (let k = 0; k < 4; k++) px[o + k] = inside ? row[sx * 4 + k] : 0;
        glow[y * w + x] = inside ? g[sx] : 0;
      }
    }
    return this;
  }

  /** A dark rim around everything painted, so a small picture reads on any ground. */
  rim(colour, alpha = 0.9) {
    const { w, h, px } = this, a0 = Float32Array.from({ length: w * h }, (_, i) => px[i * 4 + 3]);
    for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) {
      const i = y * w + x;
      if (a0[i] >= 0.5) continue;
      let near = 0;
      for (let dy = -1; dy <= 1; dy++) for (let dx = -1; dx <= 1; dx++) {
        const xx = x + dx, yy = y + dy;
        if (xx >= 0 && yy >= 0 && xx < w && yy < h) near = Math.max(near, a0[yy * w + xx]);
      }
      const a = near * alpha;
      if (a <= a0[i]) continue;
      for (let k = 0; k < 3; k++) px[i * 4 + k] = colour[k] * (a - a0[i]) + px[i * 4 + k];
      px[i * 4 + 3] = a;
    }
    return this;
  }

  /** Fills the whole picture (an opaque ground). */
  ground(paint) { return this.fill(everywhere(), paint); }

  /** Straight RGBA bytes. */
  rgba() {
    const { w, h, px } = this, out = Buffer.alloc(w * h * 4);
    for (let i = 0; i < w * h; i++) {
      const a = px[i * 4 + 3];
      if (a <= 0) continue;
      for (let k = 0; k < 3; k++) out[i * 4 + k] = Math.max(0, Math.min(255, Math.round(px[i * 4 + k] / a)));
      out[i * 4 + 3] = Math.round(Math.min(1, a) * 255);
    }
    return out;
  }
}

/**
 * Makes the glow mask the whole truth about a sprite's bright parts: pixels in the mask become
 * opaque and brighter than `threshold` (r + g + b); every other pixel is held at or below it.
 */
export function enforceGlow(rgba, mask, threshold) {
  for (let i = 0; i < mask.length; i++) {
    const o = i * 4, sum = rgba[o] + rgba[o + 1] + rgba[o + 2];
    if (mask[i]) {
      rgba[o + 3] = 255;
      if (sum <= threshold) {
        // lift toward white until the sum clears the threshold
        const need = threshold + 12 - sum, room = 765 - sum;
        const t = Math.min(1, need / room);
        for (let k = 0; k < 3; k++) rgba[o + k] = Math.round(rgba[o + k] + (255 - rgba[o + k]) * t);
      }
    } else if (sum > threshold) {
      const k = (threshold - 3) / sum;
      for (let c = 0; c < 3; c++) rgba[o + c] = Math.floor(rgba[o + c] * k);
    }
  }
}

// ---------------------------------------------------------------- encoding

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
  const td = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4); crc.writeUInt32BE(crc32(td));
  return Buffer.concat([len, td, crc]);
}

/** PNG of straight RGBA bytes (colour type 6), or RGB when `opaque`; each row gets the filter that packs best. */
export function encodePng(rgba, w, h, opaque = false) {
  const bpp = opaque ? 3 : 4, stride = w * bpp;
  const raw = Buffer.alloc((stride + 1) * h);
  const row = Buffer.alloc(stride), prev = Buffer.alloc(stride), cand = Buffer.alloc(stride);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) for (let k = 0; k < bpp; k++) row[x * bpp + k] = rgba[(y * w + x) * 4 + k];
    let best = -1, bestCost = Infinity, bestBuf = null;
    for (let f = 0; f < 5; f++) {
      let cost = 0;
      for (let i = 0; i < stride; i++) {
        const a = i >= bpp ? row[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
        let pred = 0;
        if (f === 1) pred = a; else if (f === 2) pred = b; else if (f === 3) pred = (a + b) >> 1;
        else if (f === 4) { const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c); pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
        const v = (row[i] - pred) & 255;
        cand[i] = v; cost += v < 128 ? v : 256 - v;
      }
      if (cost < bestCost) { bestCost = cost; best = f; bestBuf = Buffer.from(cand); }
    }
    raw[y * (stride + 1)] = best;
    bestBuf.copy(raw, y * (stride + 1) + 1);
    row.copy(prev);
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0); ihdr.writeUInt32BE(h, 4);
  ihdr[8] = 8; ihdr[9] = opaque ? 2 : 6; ihdr[10] = 0; ihdr[11] = 0; ihdr[12] = 0;
  return Buffer.concat([PNG_SIG, chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

/** Binary PPM of the colour channels, for handing to a JPEG encoder. */
export function encodePpm(rgba, w, h) {
  const head = Buffer.from(`P6\n${w} ${h}\n255\n`, 'ascii'), body = Buffer.alloc(w * h * 3);
  for (let i = 0; i < w * h; i++) for (let k = 0; k < 3; k++) body[i * 3 + k] = rgba[i * 4 + k];
  return Buffer.concat([head, body]);
}
