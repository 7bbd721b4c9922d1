// Assembles the one self-contained game document: markup, styles, the bundled shell, the engine and the assets.
import { build } from 'esbuild';
import { readFileSync, readdirSync, writeFileSync, existsSync, mkdirSync } from 'node:fs';
import { join, dirname, extname, basename } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..');
const OUT = join(ROOT, 'build', 'game.html');
const WASM = join(ROOT, 'build', 'wasm', 'engine.wasm');
const ASSETS = join(ROOT, 'game', 'assets', 'out');
const MARKER_LIMIT = 400000;
const MIME = { '.png': 'image/png', '.jpg': 'image/jpeg', '.jpeg': 'image/jpeg', '.mp3': 'audio/mpeg' };

const version = readFileSync(join(ROOT, 'VERSION'), 'utf8').trim();
if (!/^[^'\\\n<]+$/.test(version)) throw new Error(`VERSION must be plain text without quotes: ${version}`);

const bundle = await build({
  entryPoints: [join(ROOT, 'game', 'platform', 'main.js')],
  bundle: true,
  format: 'iife',
  minify: true,
  write: false,
  target: 'es2020',
  legalComments: 'none',
});
const script = bundle.outputFiles[0].text.replace(/<\/script/gi, '<\\/script');

// Payloads ride in inert script elements, read by id at boot.
const payload = (id, mime, bytes) =>
  `<script type="application/octet-stream" id="${id}" data-mime="${mime}">${Buffer.from(bytes).toString('base64')}</script>`;
const parts = [payload('engine-wasm', 'application/wasm', readFileSync(WASM))];
if (existsSync(ASSETS)) {
  for (const file of readdirSync(ASSETS).sort()) {
    const mime = MIME[extname(file).toLowerCase()];
    if (!mime) throw new Error(`unknown asset type: ${file}`);
    parts.push(payload('asset-' + basename(file, extname(file)), mime, readFileSync(join(ASSETS, file))));
  }
}

const page = readFileSync(join(ROOT, 'game', 'ui', 'page.html'), 'utf8');
const style = readFileSync(join(ROOT, 'game', 'ui', 'style.css'), 'utf8');
const html = page
  .replace('/*@VERSION@*/', () => `const VERSION = '${version}';`)
  .replace('/*@STYLE@*/', () => style)
  .replace('<!--@PAYLOAD@-->', () => parts.join('\n'))
  .replace('/*@SCRIPT@*/', () => script);

const marker = `const VERSION = '${version}'`;
const at = Buffer.from(html).indexOf(marker);
if (at < 0 || at + marker.length > MARKER_LIMIT) throw new Error('version marker is not within the first 400,000 bytes');

mkdirSync(dirname(OUT), { recursive: true });
writeFileSync(OUT, html);
console.log(`${OUT}: ${html.length} bytes, ${version}`);

// The companion files the page links, written beside it: a page opened from this folder finds them, and a server
// that hosts the game serves them with it.
const MANIFEST = {
  name: 'Drevmoor', short_name: 'Drevmoor', start_url: 'game.html', display: 'fullscreen', orientation: 'landscape',
  background_color: '#000000', theme_color: '#000000',
  icons: [{ src: 'favicon.png', sizes: '64x64', type: 'image/png' }, { src: 'apple-touch-icon.png', sizes: '96x96', type: 'image/png' }],
};
writeFileSync(join(dirname(OUT), 'manifest.webmanifest'), JSON.stringify(MANIFEST, null, 2) + '\n');
writeFileSync(join(dirname(OUT), 'favicon.png'), readFileSync(join(ASSETS, 'ico_rust.png')));
writeFileSync(join(dirname(OUT), 'apple-touch-icon.png'), readFileSync(join(ASSETS, 'avatar.png')));
