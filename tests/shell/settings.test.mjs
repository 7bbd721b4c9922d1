// The settings record read back from storage field by field, and the display names of input codes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseSettings, defaults, keyName, DEF_BINDS, DEF_LAYOUT } from '../../game/core/settings.js';

test('each stored field is taken, clamped or dropped by its own rule', () => {
  const cases = [
    ['nothing stored', null, {}],
    ['not JSON', '{sens: 2', {}],
    ['not a record', '[1,2]', {}],
    ['sens 0 keeps 1', '{"sens":0}', {}],
    ['sens below 0 keeps 1', '{"sens":-2}', {}],
    ['sens 5 becomes 3', '{"sens":5}', { sens: 3 }],
    ['sens as text that holds a number', '{"sens":"0.1"}', { sens: 0.2 }],
    ['fps truthy', '{"fps":1}', { fps: true }],
    ['vol clamped', '{"vol":7}', { vol: 1 }],
    ['vol as text is ignored', '{"vol":"0.5"}', {}],
    ['server text', '{"server":"play.example.org"}', { server: 'play.example.org' }],
    ['server not text', '{"server":42}', {}],
    ['gfx a level', '{"gfx":2}', { gfx: 2 }],
    ['gfx "2" as text keeps auto', '{"gfx":"2"}', {}],
    ['gfx out of range', '{"gfx":4}', {}],
  ];
  for (const [name, text, changed] of cases)
    assert.deepEqual(parseSettings(text), { ...defaults(), ...changed }, name);
});

test('bindings and layout entries are checked one by one', () => {
  const s = parseSettings(JSON.stringify({
    binds: { forward: 'KeyI', back: 7, fly: 'KeyX' },
    layout: { stick: { x: 1.2, y: 0.5, s: 1 }, bRun: { x: 0.5, y: 0.5, s: 3 }, bAct: { x: 0.2, y: 0.3, s: 0 },
      bLight: { x: 0.1, y: 0.9, s: 0.3 }, ghost: { x: 0.5, y: 0.5, s: 1 } },
  }));
  assert.deepEqual(s.binds, { ...DEF_BINDS, forward: 'KeyI' }, 'a binding that is not text, or an unknown action, is dropped');
  assert.deepEqual(s.layout, {
    ...DEF_LAYOUT, bRun: { x: 0.5, y: 0.5, s: 2.2 }, bLight: { x: 0.1, y: 0.9, s: 0.5 },
  });
  assert.deepEqual(Object.keys(s.binds), Object.keys(DEF_BINDS), 'the binding table keeps its order');
});

test('keyName names every kind of code', () => {
  const cases = [
    ['KeyQ', 'Q'], ['Digit1', '1'], ['F1', 'F1'], ['Mouse2', 'RIGHT CLICK'], ['ArrowLeft', '←'], [undefined, '-'],
    ['', '-'], ['ShiftLeft', 'SHIFT'], ['ShiftRight', 'R-SHIFT'], ['Backquote', '`'], ['Backslash', '\\'],
    ['Numpad7', 'NUM 7'], ['NumpadEnter', 'NUM ENTER'], ['Mouse4', 'MOUSE 5'], ['Space', 'SPACE'],
    ['IntlBackslash', 'INTLBACKSLASH'], ['toString', 'TOSTRING'],
  ];
  for (const [code, name] of cases) assert.equal(keyName(code), name, String(code));
});
