// Where the page runs: the download gate for an ordinary browser tab on a website, and the offer to install the app.
const APP = globalThis.DM_APP || null;
const GATE_HTML = '<div class="gate"><h1>DREVMOOR</h1><p>The game has to be downloaded first. Get the app for your PC or ' +
  'phone from the download page.</p><a href="/">GO TO THE DOWNLOAD PAGE</a></div>';
const TIP_HTML = '<b>INSTALL ON IPHONE / IPAD</b><br>1. Tap the <b>Share</b> button in Safari (the square with the arrow).' +
  '<br>2. Choose <b>Add to Home Screen</b>, then <b>Add</b>.<br>Drevmoor then opens from its own icon, full screen.' +
  '<br><br><b>TAP TO CLOSE</b>';
const LOCAL_HOSTS = new Set(['localhost', '127.0.0.1']);

let offer = null;
const $ = (id) => document.getElementById(id);

function displayed(mode) {
  try {
    return !!(window.matchMedia && window.matchMedia(`(display-mode: ${mode})`).matches);
  } catch {
    return false;
  }
}

export function installedApp() {
  return displayed('fullscreen') || displayed('standalone') || displayed('minimal-ui') || navigator.standalone === true;
}

function appleTouch() {
  const ua = navigator.userAgent || '';
  return /iPhone|iPad|iPod/.test(ua) || (/Macintosh/.test(ua) && navigator.maxTouchPoints > 1);
}

export function refreshInstall() {
  const b = $('installBtn');
  if (!b) return;
  const https = location.protocol === 'https:';
  b.hidden = !!APP || displayed('fullscreen') || displayed('standalone') || navigator.standalone === true ||
    !(offer || (appleTouch() && https));
}

async function install() {
  if (offer) {
    const o = offer;
    try {
      await o.prompt();
      await o.userChoice;
    } catch {
      // An offer that cannot be shown is dropped all the same.
    }
    offer = null;
    refreshInstall();
    return;
  }
  const tip = $('installTip');
  tip.innerHTML = TIP_HTML;
  tip.hidden = false;
}

// Outside the launcher: the service worker, and the platform's install offer kept for the title's button.
export function wireInstall() {
  if (APP) return;
  const secure = location.protocol === 'https:' || LOCAL_HOSTS.has(location.hostname);
  if (secure && 'serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});
  window.addEventListener('beforeinstallprompt', (e) => {
    e.preventDefault();
    offer = e;
    refreshInstall();
  });
  window.addEventListener('appinstalled', () => {
    offer = null;
    refreshInstall();
  });
  $('installBtn').addEventListener('click', install);
  $('installTip').addEventListener('click', () => { $('installTip').hidden = true; });
}

// The game runs in the launcher, from a local file and as an installed app; an ordinary tab on a website gets the
// download page instead.
export function gatePasses() {
  return !!APP || location.protocol === 'file:' || installedApp();
}

export function showGate() {
  document.body.innerHTML = GATE_HTML;
}
