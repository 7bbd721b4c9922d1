// Small helpers over page text: escaping for markup, the element lookup, and clamping.
const ESC = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

// One pass, so an ampersand just written is never escaped again.
export function esc(s) {
  return String(s).replace(/[&<>"']/g, (c) => ESC[c]);
}

export function $(id) {
  return document.getElementById(id);
}

// A value that is not a number passes through unchanged.
export function clamp(v, a, b) {
  return v < a ? a : v > b ? b : v;
}
