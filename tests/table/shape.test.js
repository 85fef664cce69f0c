'use strict';
// The measured instrument table as the engine and the page rely on it: the
// fixed header, every hit's kind and level, the mode counts, the ranges the
// fits stayed in, the rows quoted from the fits, and levels that are true.

const test = require('node:test');
const assert = require('node:assert');
const path = require('path');

const table = require(path.join(__dirname, '..', '..', 'web', 'js', 'table.js'));
const vellumetCore = require(path.join(__dirname, '..', '..', 'web', 'js', 'core.js'));

const SETS = ['barrel', 'tiny', 'frame', 'cymbal'];

// Levels by hit index: first kind, second kind.
const LEVELS = {
  barrel: [
    { 0: -20.75, 1: -16.54, 2: -14.63, 3: -21.28, 4: -13.85, 5: -17.09, 6: -12.21, 7: -19.57, 8: -15.15, 9: -9.38, 10: -8.47, 15: -26.76 },
    { 11: -28.62, 12: -20.94, 13: -9.99, 14: -7.74, 16: -25.39, 17: -23.58, 18: -23.89, 19: -21.32, 20: -19.89, 21: -12.71, 22: -12.55, 23: -18.2 },
  ],
  tiny: [
    { 9: -27.74, 10: -18.85, 11: -14.77, 12: -16.19, 13: -10.96, 14: -14.32, 15: -16.6, 16: -16.29, 17: -16.37, 18: -19.39, 19: -13.86, 20: -15.16, 21: -17.07, 22: -22.09, 23: -16.04 },
    { 0: -37.52, 1: -31.76, 2: -23.66, 3: -20.99, 4: -26.84, 5: -31.06, 6: -32.2, 7: -27.78, 8: -26.74 },
  ],
  frame: [
    { 0: -25.29, 1: -15.76, 2: -11.9, 3: -8.48, 4: -22.08, 5: -12.52 },
    { 6: -16.81, 7: -29.63, 8: -15.99, 9: -13.57 },
  ],
  cymbal: [
    { 6: -28.3, 7: -19.4, 8: -16.54, 9: -12.95 },
    { 0: -34.29, 1: -25.55, 2: -18.17, 3: -26.56, 4: -19.64, 5: -18.37 },
  ],
};

// Per set: hit count, [ro], [rd], ring modes, strike modes of each kind, late noise on the second kind.
const SHAPE = {
  barrel: { hits: 24, ro: [-26.76, -8.47], rd: [-28.62, -7.74], ring: 32, strike: [[14, 19], [14, 19]], late: true },
  tiny: { hits: 24, ro: [-27.74, -10.96], rd: [-37.52, -20.99], ring: 32, strike: [[15, 19], [15, 19]], late: true },
  frame: { hits: 10, ro: [-25.29, -8.48], rd: [-29.63, -13.57], ring: 64, strike: [[14, 18], [14, 18]], late: false },
  cymbal: { hits: 10, ro: [-28.3, -12.95], rd: [-34.29, -18.17], ring: 64, strike: [[64, 64], [0, 0]], late: true },
};

const eachHit = (fn) => SETS.forEach((name) => table.sets[name].hits.forEach((h, i) => fn(h, `${name} ${i}`, name, i)));

test('header, bands and band gains are the fixed ones', () => {
  assert.deepStrictEqual([table.sr, table.TS, table.XF, table.NS], [48000, 0.05, 0.02, 3360]);
  assert.deepStrictEqual(table.NB, [
    [1341.640786499874, 1.6770509831248424],
    [2323.7900077244503, 1.9364916731037085],
    [3674.234614174767, 2.449489742783178],
    [5612.486080160912, 2.244994432064365],
    [8774.964387392121, 2.19374109684803],
    [14071.247279470288, 2.0101781827814698],
  ]);
  assert.deepStrictEqual(table.NBK, [
    10.834613282863103, 8.738104152384807, 7.982640178834132, 6.358081678768037, 5.4967172405482465, 5.126711565922542,
  ]);
});

test('each set lists its hits in table order with their kinds and levels', () => {
  assert.deepStrictEqual(Object.keys(table.sets), SETS);
  for (const name of SETS) {
    const hits = table.sets[name].hits;
    assert.strictEqual(hits.length, SHAPE[name].hits, name);
    const [first, second] = LEVELS[name];
    hits.forEach((h, i) => {
      const open = i in first;
      assert.strictEqual(h.open, open, `${name} ${i} kind`);
      assert.strictEqual(h.db, open ? first[i] : second[i], `${name} ${i} level`);
    });
    const range = (open) => {
      const dbs = hits.filter((h) => h.open === open).map((h) => h.db);
      return [Math.min(...dbs), Math.max(...dbs)];
    };
    assert.deepStrictEqual([range(true), range(false)], [SHAPE[name].ro, SHAPE[name].rd], `${name} level ranges`);
  }
});

test('mode counts and late noise follow each recording', () => {
  let shortBarrelRings = 0;
  eachHit((h, at, name) => {
    const S = SHAPE[name];
    for (const [what, m] of [['ring', h], ['strike', h.sk]]) {
      assert.ok([m.T, m.ar, m.ai].every((a) => a.length === m.f.length), `${at} ${what} arrays of one length`);
    }
    if (name === 'barrel' && h.f.length === 29) shortBarrelRings++;
    else assert.strictEqual(h.f.length, S.ring, `${at} ring modes`);
    const [lo, hi] = S.strike[h.open ? 0 : 1];
    assert.ok(h.sk.f.length >= lo && h.sk.f.length <= hi, `${at}: ${h.sk.f.length} strike modes`);
    assert.strictEqual('lt' in h, S.late && !h.open, `${at} late noise`);
    assert.strictEqual(h.nb.length, 6, `${at} noise rows`);
    h.nb.forEach((r) => assert.strictEqual(r.length, 5, `${at} noise row`));
    if (h.lt) {
      assert.strictEqual(h.lt.length, 6, `${at} late rows`);
      assert.ok(h.lt.some(([level]) => level > -150), `${at}: some late band sounds`);
    }
  });
  assert.strictEqual(shortBarrelRings, 1, 'one barrel hit with 29 ring modes');
});

test('every value lies within the ranges the fits stayed in', () => {
  const within = (x, lo, hi, what) => assert.ok(x >= lo && x <= hi, `${what}: ${x} outside ${lo}..${hi}`);
  eachHit((h, at, name) => {
    const longest = name === 'cymbal' ? 9 : 3;
    h.f.forEach((f) => within(f, 59.289, 15988.892, `${at} ring f`));
    h.T.forEach((T) => within(T, 0.0168, longest, `${at} ring T60`));
    h.sk.f.forEach((f) => within(f, 32.111, 13591.233, `${at} strike f`));
    h.sk.T.forEach((T) => within(T, 0.00325, 123.31242, `${at} strike T60`));
    for (const a of [...h.ar, ...h.ai, ...h.sk.ar, ...h.sk.ai]) assert.ok(Number.isFinite(a), `${at} amplitude`);
    h.nb.forEach(([peak, time, rise, decay, tail], b) => {
      const band = `${at} band ${b}`;
      within(peak, -68.67, -6.675, `${band} peak`);
      within(time, 0.00025, 0.003, `${band} peak time`);
      within(rise, 0.00025, 0.003, `${band} rise`);
      assert.ok(time >= rise, `${band}: peak time before the rise ends`);
      within(decay, 0.001, 0.03, `${band} fast decay`);
      within(tail, -45, -8, `${band} tail`);
    });
    (h.lt || []).forEach(([level, decay], b) => {
      if (level < -150) return assert.strictEqual(level, -200, `${at} band ${b}: a silent band is written -200`);
      within(level, -94.19, -47.76, `${at} band ${b} late level`);
      within(decay, 0.06, 1, `${at} band ${b} late decay`);
    });
  });
});

test('the rows quoted from the fits are in the table verbatim', () => {
  const b0 = table.sets.barrel.hits[0];
  const ring = (h, i) => [h.f[i], h.T[i], h.ar[i], h.ai[i]];
  assert.deepStrictEqual([0, 1, 2].map((i) => ring(b0, i)), [
    [363.984, 0.9188, 0.0259969, 0.0319607],
    [189.983, 0.2338, -0.069115, 0.0140744],
    [188.903, 0.3428, 0.0360243, -0.00185284],
  ]);
  assert.deepStrictEqual(ring(b0.sk, 0), [188.144, 0.16505, 0.183844, 0.0122598]);
  assert.deepStrictEqual(b0.nb, [
    [-22.695, 0.00067, 0.00067, 0.001429, -20.274],
    [-18.969, 0.00048, 0.00048, 0.001, -26.685],
    [-23.198, 0.0004, 0.0004, 0.00108, -45.0],
    [-32.54, 0.00025, 0.00025, 0.001725, -27.927],
    [-32.219, 0.00025, 0.00025, 0.001, -45.0],
    [-32.651, 0.00025, 0.00025, 0.001, -45.0],
  ]);
  assert.deepStrictEqual(table.sets.barrel.hits[11].lt, [
    [-74.99, 0.1004], [-88.68, 0.101], [-83.87, 0.06], [-88.93, 0.06], [-200, 0.05], [-200, 0.05],
  ]);
  const c9 = table.sets.cymbal.hits[9];
  assert.deepStrictEqual([c9.f.slice(0, 2), c9.T.slice(0, 2)], [[8476.799, 8478.763], [0.4331, 0.4243]]);
});

test("every hit's level is what the page's engine plays", () => {
  // Each set at its recorded size: the instrument and its lowest note.
  const NATURAL = { barrel: [3, 53], tiny: [4, 60], frame: [1, 41], cymbal: [6, 72] };
  const core = vellumetCore(table);
  const left = new Float32Array(2400), right = new Float32Array(2400);
  eachHit((h, at, name, i) => {
    const [drum, note] = NATURAL[name];
    const e = new core.Engine(48000, 7);
    e.setParam('vol', Math.SQRT1_2);
    e.setParam(`dpan${drum}`, 0);
    e.noteOn(note, 1, i);
    e.process(left, right, 2400);
    const rms = Math.sqrt(left.reduce((s, x) => s + x * x, 0) / 2400);
    const err = 20 * Math.log10(rms) - h.db;
    assert.ok(Math.abs(err) < 0.05, `${at}: level off by ${err.toFixed(3)} dB`);
  });
});
