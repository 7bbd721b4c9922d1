// Escaping for markup and clamping, as the page uses them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { esc, clamp } from '../../game/core/text.js';

test('esc replaces each special character once, in one pass', () => {
  const cases = [
    ['Anna 42', 'Anna 42'],
    ['<b>&"\'', '&lt;b&gt;&amp;&quot;&#39;'],
    ['&amp;', '&amp;amp;'],
    ['a&<', 'a&amp;&lt;'],
    [17, '17'],
    ['', ''],
  ];
  for (const [input, out] of cases) assert.equal(esc(input), out, String(input));
});

test('clamp bounds numbers and lets a non-number pass', () => {
  assert.equal(clamp(5, 0, 3), 3);
  assert.equal(clamp(-1, 0, 3), 0);
  assert.equal(clamp(2, 0, 3), 2);
  assert.ok(Number.isNaN(clamp(NaN, 0, 3)));
});
