// The achievements screen and the achievement pictures: each a dark rounded square with its motif and a frame in
// the colour of its difficulty.
import { ACH, PROF } from './profile.js';
import { onUi } from './account.js';
import { session } from '../core/guest.js';
import { esc } from '../core/text.js';
import { MENU, screenHooks } from '../ui/screens.js';

// The frame of the picture, and the badge's text and border on the screen, by difficulty.
const DIFF = {
  Easy: { frame: '#3fae4f', text: '#7fe07f', border: '#3f8f3f' },
  Normal: { frame: '#4a90d9', text: '#7fc4ff', border: '#3f6f9f' },
  Hard: { frame: '#d2281e', text: '#ff7a6a', border: '#9f3a32' },
  Extreme: { frame: '#b04ad9', text: '#e98cff', border: '#8a3a9f' },
};
const BACK = '#17100c';
// The rounded square every picture is drawn in, its clip and its frame alike.
const SQUARE = 'x="2" y="2" width="60" height="60" rx="9"';
const FRAME_W = 3;
const YELLOW = '#ffd23f';
const WHITE = '#fff';

// A parallelogram from corner o along u and v, checked n by n in two colours: one face of the cube.
function checked(o, u, v, n, a, b) {
  const at = (s, t) => `${(o[0] + u[0] * s / n + v[0] * t / n).toFixed(2)},${(o[1] + u[1] * s / n + v[1] * t / n).toFixed(2)}`;
  let out = '';
  for (let i = 0; i < n; i++)
    for (let j = 0; j < n; j++)
      out += `<polygon points="${at(i, j)} ${at(i + 1, j)} ${at(i + 1, j + 1)} ${at(i, j + 1)}" fill="${(i + j) % 2 ? b : a}"/>`;
  return out;
}

// A four-pointed sparkle centred on x, y.
const sparkle = (x, y, r) =>
  `<path d="M${x} ${y - r}Q${x} ${y} ${x + r} ${y}Q${x} ${y} ${x} ${y + r}Q${x} ${y} ${x - r} ${y}Q${x} ${y} ${x} ${y - r}Z" fill="${WHITE}"/>`;

// A round black head with two white dot eyes.
const head = (x, y) =>
  `<circle cx="${x}" cy="${y}" r="7" fill="#000"/><circle cx="${x - 2.5}" cy="${y - 1}" r="1.3" fill="${WHITE}"/>` +
  `<circle cx="${x + 2.5}" cy="${y - 1}" r="1.3" fill="${WHITE}"/>`;

// The motif of each achievement, on the 64-unit grid, drawn under the frame.
const MOTIFS = {
  // A lit doorway under an exit sign, its door swung open, and someone walking out into the spilled light.
  dismissed: () =>
    '<rect x="20" y="4" width="24" height="10" rx="1.5" fill="#1f9a3a"/>' +
    `<path d="M25 9h10M31 6l4 3-4 3" stroke="${WHITE}" stroke-width="1.8" fill="none" stroke-linecap="round" stroke-linejoin="round"/>` +
    '<rect x="17" y="16" width="30" height="36" fill="#3a2416"/>' +
    '<rect x="21" y="20" width="22" height="32" fill="#fff3b0"/>' +
    '<polygon points="21,52 43,52 62,64 2,64" fill="#fff3b0" opacity="0.5"/>' +
    '<polygon points="43,20 54,15 54,57 43,52" fill="#8a5a2b"/>' +
    '<line x1="48.5" y1="18" x2="48.5" y2="54.5" stroke="#6b4320" stroke-width="0.8"/>' +
    '<circle cx="51.5" cy="37" r="1.6" fill="#e0b030"/>' +
    '<g fill="#1a1410"><circle cx="32" cy="30" r="3.2"/><path d="M29 34h6l1 10h-8z"/>' +
    '<path d="M29 43l-3 13h3l3-11zM35 43l3 13h-3l-3-11z"/><path d="M29 35l-4 7 2 1 3-5zM35 35l4 6-2 1-3-4z"/></g>',
  // A long scratched corridor with the dog sitting in the dark doorway at its end, wondering.
  final: () =>
    '<polygon points="0,0 64,0 37,25 27,25" fill="#0c0808"/>' +
    '<polygon points="0,0 27,25 27,41 0,64" fill="#6b2a1e"/>' +
    '<polygon points="64,0 37,25 37,41 64,64" fill="#5e241a"/>' +
    '<polygon points="0,64 27,41 37,41 64,64" fill="#6d6d6d"/>' +
    '<path d="M8 22l6 4M10 30l5 1M6 40l7-3M19 28l3 3M50 44l6 2M48 30l5-3M53 36l6 1M42 33l3-2" stroke="#2a0c08" stroke-width="0.9"/>' +
    '<rect x="27" y="25" width="10" height="16" fill="#050303"/>' +
    '<g fill="#c8a06a"><ellipse cx="32" cy="38.5" rx="2.6" ry="2.4"/><circle cx="32" cy="34.6" r="1.8"/>' +
    '<path d="M30.4 33.4l-0.8 2 1.1-0.3zM33.6 33.4l0.8 2-1.1-0.3z"/></g>' +
    '<circle cx="31.3" cy="34.4" r="0.35" fill="#000"/><circle cx="32.7" cy="34.4" r="0.35" fill="#000"/>' +
    `<ellipse cx="50" cy="13" rx="9" ry="7" fill="${WHITE}"/><polygon points="44,17 42,24 49,19" fill="${WHITE}"/>` +
    '<text x="50" y="17.5" text-anchor="middle" font-family="sans-serif" font-weight="bold" font-size="12" fill="#000">?</text>',
  // The drink that brings a player back: a winged bottle with a heart on its label and a halo above.
  wing: () =>
    `<ellipse cx="32" cy="8" rx="9" ry="2.6" fill="none" stroke="#e8c040" stroke-width="2"/>` +
    `<g fill="${WHITE}"><path d="M25 30C18 22 10 20 4 22c3 2 6 3 8 5-3 0-6 1-8 3 4 1 7 2 9 3-2 1-4 3-5 5 6 0 12-2 17-5z"/>` +
    '<path d="M39 30c7-8 15-10 21-8-3 2-6 3-8 5 3 0 6 1 8 3-4 1-7 2-9 3 2 1 4 3 5 5-6 0-12-2-17-5z"/></g>' +
    '<rect x="28.5" y="11.5" width="7" height="5" rx="1" fill="#9a9a9a"/>' +
    '<rect x="29.5" y="16" width="5" height="7" fill="#2e8b3e"/>' +
    '<rect x="25" y="22" width="14" height="34" rx="3.5" fill="#2e8b3e"/>' +
    '<rect x="26" y="31" width="12" height="14" fill="#f4f4f4"/>' +
    '<path d="M32 42c-4-3-5-5-3.5-6.6 1.2-1.2 2.8-0.6 3.5 0.8 0.7-1.4 2.3-2 3.5-0.8C37 37 36 39 32 42z" fill="#d2281e"/>',
  // Where the world breaks down: stars, a crescent moon and a floating checked cube.
  farlands: () =>
    '<rect x="0" y="0" width="64" height="64" fill="#0a0f2a"/>' +
    `<g fill="${WHITE}"><circle cx="9" cy="10" r="0.8"/><circle cx="20" cy="6" r="0.6"/><circle cx="31" cy="12" r="0.9"/>` +
    '<circle cx="12" cy="24" r="0.6"/><circle cx="56" cy="30" r="0.7"/><circle cx="8" cy="44" r="0.8"/><circle cx="55" cy="50" r="0.6"/>' +
    '<circle cx="38" cy="5" r="0.5"/><circle cx="24" cy="20" r="0.5"/></g>' +
    '<circle cx="48" cy="15" r="8" fill="#f2eecb"/><circle cx="51.5" cy="12.5" r="7" fill="#0a0f2a"/>' +
    checked([30, 25], [14, 7], [-14, 7], 3, '#ff5cff', '#1a1a1a') +
    checked([16, 32], [14, 7], [0, 16], 3, '#c000c0', '#0d0d0d') +
    checked([30, 39], [14, -7], [0, 16], 3, '#7a007a', '#000') +
    '<ellipse cx="30" cy="60" rx="12" ry="2" fill="#000" opacity="0.5"/>',
  // A ringing phone with a handset on its blue screen, and the entities it draws gathered below.
  harmless: () =>
    `<path d="M17 18a12 12 0 0 0 0 16M12 14a18 18 0 0 0 0 24M47 18a12 12 0 0 1 0 16M52 14a18 18 0 0 1 0 24" stroke="${YELLOW}" stroke-width="2" fill="none" stroke-linecap="round"/>` +
    '<rect x="22" y="6" width="20" height="40" rx="3" fill="#222"/>' +
    '<rect x="24.5" y="10" width="15" height="29" fill="#2f7fe0"/>' +
    '<circle cx="32" cy="42.5" r="1.6" fill="#444"/>' +
    `<path d="M27.5 20.5q0-2 2-2.5l1.5 3-1.5 1.2q1 3.5 4.3 5.3l1.2-1.5 3 1.5q-0.5 2-2.5 2-8-1.5-8-9z" fill="${WHITE}"/>` +
    head(14, 57) + head(32, 58) + head(50, 57),
  // The secret phone laughing on its own screen, rays behind, "HA" and sparkles around it.
  hilarious: () =>
    `<g fill="${YELLOW}" opacity="0.2"><polygon points="32,32 0,0 16,0"/><polygon points="32,32 48,0 64,0"/>` +
    '<polygon points="32,32 64,24 64,40"/><polygon points="32,32 64,64 48,64"/><polygon points="32,32 16,64 0,64"/>' +
    '<polygon points="32,32 0,40 0,24"/></g>' +
    '<rect x="20" y="8" width="24" height="48" rx="4" fill="#1c1c1c" stroke="#d4a017" stroke-width="1.5"/>' +
    '<rect x="23" y="13" width="18" height="36" fill="#ffd83a"/>' +
    '<path d="M25.5 24l3.5 2-3.5 2M38.5 24l-3.5 2 3.5 2" stroke="#000" stroke-width="1.3" fill="none" stroke-linecap="round"/>' +
    '<path d="M25 32h14q-1 9-7 9t-7-9z" fill="#3a0a0a"/><ellipse cx="32" cy="38.5" rx="3.5" ry="2" fill="#e0303a"/>' +
    '<path d="M24.5 29q-1.5 2.5 0 3.5 1.5-1 0-3.5zM39.5 29q-1.5 2.5 0 3.5 1.5-1 0-3.5z" fill="#4aa8ff"/>' +
    `<g fill="${WHITE}" font-family="sans-serif" font-weight="bold" font-size="8">` +
    '<text x="4" y="22" transform="rotate(-18 9 19)">HA</text><text x="46" y="48" transform="rotate(16 51 45)">HA</text></g>' +
    sparkle(53, 12, 4) + sparkle(11, 50, 3.5),
  // A spoiled sweet with its stink rising, over a skull.
  rotten: () =>
    '<path d="M26 15q-3-3 0-6t0-6M32 15q-3-3 0-6t0-6M38 15q-3-3 0-6t0-6" stroke="#9acd32" stroke-width="1.4" fill="none" opacity="0.85"/>' +
    '<polygon points="22,25 11,18 13,25 11,32" fill="#5a8f2a"/><polygon points="42,25 53,18 51,25 53,32" fill="#5a8f2a"/>' +
    '<ellipse cx="32" cy="25" rx="11" ry="8" fill="#6fa83a"/>' +
    '<g fill="#3d6a1a"><circle cx="27" cy="22" r="1.6"/><circle cx="35" cy="28" r="2"/><circle cx="37" cy="21" r="1.2"/>' +
    '<circle cx="29" cy="29" r="1"/></g>' +
    '<circle cx="32" cy="45" r="8" fill="#f2f2f2"/><rect x="27.5" y="49" width="9" height="7.5" rx="1.5" fill="#f2f2f2"/>' +
    '<circle cx="29" cy="45" r="2.3" fill="#000"/><circle cx="35" cy="45" r="2.3" fill="#000"/>' +
    '<polygon points="32,48 30.8,50.5 33.2,50.5" fill="#000"/>' +
    '<path d="M30 53v3.5M32 53v3.5M34 53v3.5" stroke="#000" stroke-width="0.8"/>',
  // A flashlight left off, a leaf growing from its head, its beam only a faint dashed line in the corner.
  eco: () =>
    `<line x1="5" y1="20" x2="20" y2="5" stroke="${YELLOW}" stroke-width="1.2" stroke-dasharray="2 2" opacity="0.45"/>` +
    '<g transform="rotate(-40 32 34)"><rect x="10" y="29" width="30" height="10" rx="2" fill="#2b2b2b"/>' +
    '<polygon points="40,27 50,23 50,45 40,41" fill="#3a3a3a"/><rect x="50" y="23" width="2.5" height="22" fill="#555"/>' +
    '<rect x="22" y="27" width="6" height="2.5" rx="0.8" fill="#d2281e"/>' +
    '<path d="M52.5 34c5-8 12-9 16-7-2 6-8 10-16 7z" fill="#3fae4f"/>' +
    '<path d="M52.5 34c4-2.5 9-4.5 13.5-6" stroke="#1f6a2a" stroke-width="0.8" fill="none"/></g>',
};

// Every picture's clip gets its own id, so pictures on the screen and in a pop-up never share one.
let clips = 0;

// The picture of an achievement as SVG markup; empty for an unknown id.
export function achSvg(id) {
  const a = ACH.find((x) => x.id === id);
  if (!a) return '';
  const clip = 'achClip' + ++clips;
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64" data-ach="${esc(id)}">` +
    `<defs><clipPath id="${clip}"><rect ${SQUARE}/></clipPath></defs>` +
    `<rect ${SQUARE} fill="${BACK}"/>` +
    `<g clip-path="url(#${clip})">${MOTIFS[id]()}</g>` +
    `<rect class="achFrame" ${SQUARE} fill="none" stroke="${DIFF[a.diff].frame}" stroke-width="${FRAME_W}"/></svg>`;
}

const $ = (id) => document.getElementById(id);

// The summary of what is unlocked and where it is kept, and a card for each achievement in table order.
export function drawAch() {
  const head = $('achHead'), list = $('achList');
  if (!head || !list) return;
  const got = ACH.filter((a) => PROF.ach[a.id]).length;
  head.innerHTML = `<b>${got}</b> / ${ACH.length} UNLOCKED` + (session.ACCT
    ? ' · saved to ' + esc(session.ACCT.user)
    : ' · guest (log in to keep them on your account)');
  list.innerHTML = ACH.map((a) => {
    const d = DIFF[a.diff];
    return `<div class="achCard${PROF.ach[a.id] ? '' : ' locked'}" data-ach="${esc(a.id)}">` +
      `<div class="achPic">${achSvg(a.id)}</div><div class="achTxt"><b>${esc(a.name)}</b>` +
      `<i>\u201c${esc(a.verse)}\u201d</i><span>${esc(a.desc)}</span>` +
      `<em class="achDiff" style="color:${d.text};border-color:${d.border}">${esc(a.diff.toUpperCase())}</em></div></div>`;
  }).join('');
}

// The screen draws itself when it opens, and again when the account or its profile changes under it.
export function initAch() {
  screenHooks.enter.ach = drawAch;
  onUi(() => {
    if (MENU.screen === 'ach') drawAch();
  });
}
