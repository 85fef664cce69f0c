'use strict';
// The pair of finger cymbals: two small bronze bells whose modes follow a
// bent plate's law f ~ (m + 2n)^p, each mode present once per cymbal, so
// every mode comes as a beating pair a few hertz apart. Bronze rings long at
// the bottom and short at the top. A ringing hit strikes one edge with the
// other; a crunched hit closes them on each other and they grind.

const N = require('./numbers');
const { Rng } = require('./rng');
const { bounds, telling } = require('./facts');
const { energy, polar } = require('./drums');

const MODEL = {
  f20: 980, // the lowest mode, two nodal diameters, Hz
  p: 1.52,
  kmax: 14,
  spacing: [0.6, 5.5], // Hz between the two cymbals' copies of a mode
  // T60 = 1 / (d0 + d2 (f / 8 kHz)^2.2)
  d0: 0.1,
  d2: 2.3,
  ringing: { fp: [5500, 8500] },
  crunched: { fp: [3500, 6000], grip: [8, 25] },
};

function buildCymbals(seed) {
  const rng = new Rng('cymbal/pair', seed);
  const C = MODEL.f20 / Math.pow(2, MODEL.p);
  const fams = [];
  for (let k = 2; k <= MODEL.kmax; k++) {
    for (let n = 0; 2 * n <= k; n++) {
      const m = k - 2 * n;
      // The dome and the curvature stiffen the modes with more nodal circles.
      const f = C * Math.pow(k + 0.12 * n + 0.06 * rng.normal(), MODEL.p);
      const d = rng.logRange(...MODEL.spacing);
      fams.push({ m, n, f, d, T: 1 / (MODEL.d0 + MODEL.d2 * Math.pow(f / 8000, 2.2)) });
    }
  }
  // The pair that a fit of one ringing hit found strongest lies near 8477 Hz.
  const [[fa], [fb]] = telling.cymbal9.ring;
  const near = fams.reduce((best, x) => (Math.abs(x.f - fa) < Math.abs(best.f - fa) ? x : best));
  near.f = fa;
  near.d = fb - fa;
  const modes = [];
  fams.forEach((x, i) => {
    for (const c of [0, 1]) {
      const f = x.f + c * x.d;
      if (f > 16500) continue;
      modes.push({ role: `${x.m},${x.n}/${c}`, fam: i, c, f, T: x.T * rng.range(0.94, 1.06) });
    }
  });
  return { modes };
}

function strokeModes(pair, kind, hardness, rng) {
  const K = MODEL[kind];
  const fp = K.fp[0] * Math.pow(K.fp[1] / K.fp[0], hardness) * rng.spread(0.08);
  const grip = K.grip ? rng.range(...K.grip) : 0;
  const held = rng.range(0.96, 1.04); // how the strings and fingers hold them
  const other = {};
  return pair.modes.map((md) => {
    const x = md.f / fp;
    let a = (Math.pow(x, 1.2) / (1 + Math.pow(x, 3.2))) * rng.spread(0.5);
    // The struck cymbal and the striking one ring unequally.
    if (md.c === 1) a *= other[md.fam] || (other[md.fam] = rng.range(0.4, 1.2));
    let T = md.T * held;
    if (grip) T = 1 / (1 / T + grip * rng.range(0.6, 1.4));
    return { role: md.role, f: md.f, T, a, phase: rng.range(0, 2 * Math.PI) };
  });
}

function ringFrom(modes, count, rng) {
  const [lo, hi] = bounds.ringF;
  const cands = modes.map((x) => {
    const r = x.a * Math.pow(10, (-3 * 0.05) / x.T) * rng.spread(0.15);
    return {
      role: x.role,
      f: N.freq(x.f + 0.01 * rng.normal()),
      T: N.ringT(x.T * rng.spread(0.04)),
      z: polar(r, x.phase + 2 * Math.PI * x.f * 0.05 + 0.2 * rng.normal()),
      fixed: false,
    };
  }).filter((x) => x.f >= lo && x.f <= hi);
  cands.sort((p, q) => energy(q) - energy(p));
  return cands.slice(0, count);
}

// A ringing hit's strike: 70 ms cannot tell a long decay from a very long
// one, so the fitted T60s scatter widely about the ring's.
function strikeFrom(modes, count, rng) {
  const fmax = bounds.strikeF[1];
  const cands = [];
  for (const x of modes) {
    const f = N.freq(x.f * (1 + 5e-5 * rng.normal()));
    let T;
    do T = x.T * rng.spread(0.9);
    while (T < 0.02 || T > 110);
    const z = polar(x.a * rng.spread(0.2), x.phase + 0.1 * rng.normal());
    if (f <= fmax) cands.push({ role: x.role, f, T: N.strikeT(T), z, fixed: false });
  }
  const weight = (x) => (x.z[0] * x.z[0] + x.z[1] * x.z[1]) * Math.min(x.T, 0.07);
  cands.sort((p, q) => weight(q) - weight(p));
  if (cands.length < count) throw new Error('too few cymbal strike modes');
  return cands.slice(0, count);
}

module.exports = { MODEL, buildCymbals, strokeModes, ringFrom, strikeFrom };
