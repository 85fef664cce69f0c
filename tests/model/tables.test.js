// The kit's vocabulary as the page sees it: parameters, instruments, note map, sets.
const test = require('node:test');
const assert = require('node:assert/strict');
const { core, TABLE } = require('./helpers.js');

test('parameters keep the shared order, ranges and defaults', () => {
  const keys = ['mute', 'velCurve', 'tune', 'bendRange', 'ring', 'choke', 'vary', 'strike', 'pan',
    'dpan0', 'dpan1', 'dpan2', 'dpan3', 'dpan4', 'dpan5', 'dpan6',
    'dtune0', 'dtune1', 'dtune2', 'dtune3', 'dtune4', 'dtune5', 'dtune6', 'vol', 'wet', 'size'];
  assert.deepEqual(core.PARAM_KEYS, keys);
  assert.deepEqual(Object.keys(core.PARAMS), keys);
  const rows = {
    mute: [0, 1, 0], velCurve: [0, 1, 0.5], tune: [-12, 12, 0], bendRange: [0, 12, 2], ring: [0.25, 2, 1],
    choke: [0, 1, 1], vary: [0, 1, 0.5], strike: [0, 2, 1], pan: [-1, 1, 0], dpan1: [-1, 1, -0.17],
    dpan2: [-1, 1, -0.45], dpan3: [-1, 1, 0.46], dpan4: [-1, 1, 0.1], dpan5: [-1, 1, 0.17],
    dpan6: [-1, 1, -0.13], dtune6: [-12, 12, 0], vol: [0, 1, 0.7], wet: [0, 1, 0.25], size: [0, 1, 0.3],
  };
  for (const [k, row] of Object.entries(rows)) assert.deepEqual(core.PARAMS[k], row, k);
});

test('note map: each instrument takes its half octave, nothing outside 36..76', () => {
  const cases = [[35, -1], [36, 0], [40, 0], [41, 1], [47, 1], [48, 2], [52, 2], [53, 3], [59, 3],
    [60, 4], [64, 4], [65, 5], [71, 5], [72, 6], [76, 6], [77, -1], [0, -1], [127, -1], [NaN, -1]];
  for (const [n, d] of cases) assert.equal(core.drumFor(n), d, `note ${n}`);
  assert.deepEqual(core.DRUMS.map((D) => D.lo), [36, 41, 48, 53, 60, 65, 72]);
  assert.deepEqual(core.DRUMS.map((D) => D.hi), [40, 47, 52, 59, 64, 71, 76]);
  assert.deepEqual(core.DRUMS.map((D) => D.set), ['frame', 'frame', 'barrel', 'barrel', 'tiny', 'tiny', 'cymbal']);
  assert.deepEqual(core.DRUMS.map((D) => D.metal), [false, false, false, false, false, false, true]);
  assert.equal(core.DRUMS[5].name, 'Very small drum');
  assert.equal(core.NV, 16);
  assert.equal(core.VIZ_SIZE, 8);
});

test('set records split each set by kind, in table order, with level ranges', () => {
  const S = core.SETS;
  assert.deepEqual(S.barrel.open, [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15]);
  assert.deepEqual(S.tiny.damp, [0, 1, 2, 3, 4, 5, 6, 7, 8]);
  assert.deepEqual(S.frame.damp, [6, 7, 8, 9]);
  assert.deepEqual(S.cymbal.open, [6, 7, 8, 9]);
  assert.deepEqual(S.barrel.ro, [-26.76, -8.47]);
  assert.deepEqual(S.barrel.rd, [-28.62, -7.74]);
  assert.deepEqual(S.tiny.rd, [-37.52, -20.99]);
  assert.deepEqual(S.cymbal.ro, [-28.3, -12.95]);
  assert.deepEqual(['barrel', 'tiny', 'frame', 'cymbal'].map((k) => S[k].index), [0, 1, 2, 3]);
  assert.equal(S.frame.hits, TABLE.sets.frame.hits);
  assert.deepEqual(S.barrel.kind, { hand: true, a: 'open', b: 'damped' });
  assert.deepEqual(S.frame.kind, { hand: false, a: 'centre', b: 'edge' });
  assert.deepEqual(S.cymbal.kind, { hand: true, a: 'ringing', b: 'crunched' });
});

test('clamp', () => {
  assert.equal(core.clamp(-2, -1, 1), -1);
  assert.equal(core.clamp(2, -1, 1), 1);
  assert.equal(core.clamp(0.25, -1, 1), 0.25);
});
