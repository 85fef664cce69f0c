'use strict';
// The table behaves like the instruments it stands for: every hit rises from
// silence, the hand shortens the ring, the frame drum's edge is brighter than
// its centre. Each behaviour is a figure from the table's numbers held to its
// threshold, so a change to the generator cannot quietly undo it.

const test = require('node:test');
const assert = require('node:assert');
const path = require('path');

const ROOT = path.join(__dirname, '..', '..');
const table = require(path.join(ROOT, 'web', 'js', 'table.js'));
const B = require(path.join(ROOT, 'tools', 'tablegen', 'behaviour.js'));

const atLeast = (x) => ({ test: (v) => v >= x, text: `at least ${x}` });
const atMost = (x) => ({ test: (v) => v <= x, text: `at most ${x.toFixed(3)}` });

const RULES = [
  // The strike modes' first sample is at most half their largest value in
  // 10 ms for three hits in four; played alone, no hit peaks before 0.2 ms.
  ...['barrel', 'tiny', 'frame', 'cymbal'].flatMap((set) => [
    [`${set}.onset.quiet`, atLeast(0.75)],
    [`${set}.peak.earliestMs`, atLeast(0.2)],
  ]),
  // The hand: the second kind's median early decay at most two thirds of
  // the first kind's, and shorter in three (open, damped) pairs in four.
  ...['barrel', 'tiny', 'cymbal'].flatMap((set) => [
    [`${set}.hand.decayRatio`, atMost(2 / 3)],
    [`${set}.hand.shorterPairs`, atLeast(0.75)],
  ]),
  // The frame drum's edge strokes against its centre strokes: ring, strike
  // modes and strike noise all brighter.
  ...['ring', 'strike', 'noise'].flatMap((part) => [
    [`frame.edge.${part}Ratio`, atLeast(1.2)],
    [`frame.edge.${part}Pairs`, atLeast(0.8)],
  ]),
];

test('the table holds every behaviour figure to its threshold', () => {
  const figures = B.figures(table, path.join(ROOT, 'web', 'js', 'core.js'));
  const failed = RULES.filter(([name, rule]) => !(name in figures) || !rule.test(figures[name]))
    .map(([name, rule]) => `${name} = ${figures[name]}, wanted ${rule.text}`);
  assert.deepStrictEqual(failed, []);
});

test('the figures tell a jump, a decay and a brightness as defined', () => {
  // One mode: a cosine jumps at once, a sine starts from nothing.
  const strike = (ar, ai) => ({ sk: { f: [200], T: [0.5], ar: [ar], ai: [ai] } });
  assert.strictEqual(B.onsetRatio(strike(0.3, 0)), 1);
  assert.ok(B.onsetRatio(strike(0, 0.3)) < 1e-12);
  // One ring mode falls 20 dB in T / 3, so its early decay is its T60;
  // a loud short mode over a quiet long one sets the early decay.
  const ring = (T, A) => ({ f: T.map((_, i) => 100 * (i + 1)), T, ar: A, ai: A.map(() => 0) });
  assert.ok(Math.abs(B.earlyDecay(ring([0.8], [0.1])) - 0.8) < 1e-9);
  const mixed = B.earlyDecay(ring([0.1, 2], [1, 0.01]));
  assert.ok(mixed > 0.1 && mixed < 0.2, `early decay ${mixed}`);
  // The centroid weighs frequencies by amplitude, not power.
  assert.ok(Math.abs(B.centroid({ f: [100, 400], ar: [3, 0], ai: [0, 1] }) - 175) < 1e-9);
  assert.deepStrictEqual(B.compare([1, 2], [3, 0.5], true), { ratio: 1.75 / 1.5, pairs: 0.5 });
});
