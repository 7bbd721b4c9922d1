// The recordings: MPEG-1 layer III at 44.1 kHz, decoded in Chromium to their lengths and channels, loops without a seam.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openBrowser, OUT } from './browser.mjs';

const TOLERANCE = 0.06; // seconds
// name, length in seconds, channels, loops
const RECORDINGS = [
  ['spotted', 2.351, 1, false], ['daze', 9.9, 2, false], ['ring', 23.275, 1, false],
  ['behind', 3.213, 1, false], ['dontlook', 1.985, 1, false], ['death', 2.168, 1, false],
  ['bark', 0.47, 1, false], ['horror', 7.811, 1, true], ['prank', 36.545, 1, false],
  ['ambience', 139, 1, true],
];

/** The header of the first MPEG audio frame, past any ID3v2 tag. */
function firstFrame(bytes) {
  let o = 0;
  if (bytes.toString('latin1', 0, 3) === 'ID3') {
    o = 10 + ((bytes[6] << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9]);
  }
  while (o + 4 <= bytes.length && !(bytes[o] === 0xff && (bytes[o + 1] & 0xe0) === 0xe0)) o++;
  assert.ok(o + 4 <= bytes.length, 'no MPEG frame found');
  const b1 = bytes[o + 1], b2 = bytes[o + 2], b3 = bytes[o + 3];
  return {
    version: ['2.5', null, '2', '1'][(b1 >> 3) & 3],
    layer: [null, 'III', 'II', 'I'][(b1 >> 1) & 3],
    rate: [[11025, 12000, 8000], null, [22050, 24000, 16000], [44100, 48000, 32000]][(b1 >> 3) & 3]?.[(b2 >> 2) & 3],
    mono: (b3 >> 6) === 3,
  };
}

let browser;
before(async () => { browser = await openBrowser(); });
after(async () => { await browser?.close(); });

for (const [name, length, channels, loops] of RECORDINGS) {
  test(`${name}: ${length} s, ${channels === 1 ? 'mono' : 'stereo'}${loops ? ', loops seamlessly' : ''}`, async () => {
    const file = path.join(OUT, `${name}.mp3`);
    const head = firstFrame(fs.readFileSync(file));
    assert.deepEqual(head, { version: '1', layer: 'III', rate: 44100, mono: channels === 1 }, 'stream format');
    const a = await browser.audio(file);
    assert.ok(Math.abs(a.duration - length) <= TOLERANCE, `decodes to ${a.duration.toFixed(4)} s, want ${length} s`);
    assert.equal(a.channels, channels, 'channels');
    assert.ok(a.rms > 0.01, `nearly silent (rms ${a.rms.toFixed(4)})`);
    if (loops) {
      // the step from the last sample to the first is no bigger than the ordinary steps inside the sound,
      // and the loudness on both sides of the seam matches
      assert.ok(a.seamStep <= a.bigStep, `jump of ${a.seamStep.toFixed(4)} at the seam, the sound's own steps reach ${a.bigStep.toFixed(4)}`);
      const ratio = Math.max(a.headRms, a.tailRms) / Math.max(1e-6, Math.min(a.headRms, a.tailRms));
      assert.ok(ratio < 2, `loudness jumps by ${ratio.toFixed(2)}x across the seam`);
    }
  });
}
