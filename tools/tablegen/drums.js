'use strict';
// The three skins: air-loaded circular membranes with split mode pairs, the
// barrel and tiny drums with a coupled air cavity and a few shell modes.
// A hit is a stroke at some radius and angle with some contact time; the hand
// left on the skin adds damping to every mode, the shell's and the air's too.

const { besselJ, membraneModes } = require('./bessel');
const N = require('./numbers');
const { Rng } = require('./rng');
const { delayPhase, contactModes } = require('./contact');

// Contact time times the contact spectrum's corner frequency.
const CONTACT = 0.6;
const CONTACT_MODES = 2;

const MODELS = {
  barrel: {
    f01: 189.0, // the skin's lowest mode, with its air load, Hz
    beta: 13.4, // air loading: lowers the low modes most (ratio of (1,1) to (0,1) near 1.93)
    stiff: 2e-5, // bending stiffness of the head, raises the high modes
    jmax: 34,
    split: [0.002, 0.012], // relative split of the degenerate pairs (uneven tension)
    cavity: { detune: [0.004, 0.007], amp: [0.4, 0.8], tMul: [0.6, 0.8] },
    shell: [[1214, 0.45, 0.05], [2437, 0.3, 0.035], [3788, 0.2, 0.02], [5320, 0.12, 0.012]],
    shellLoss: 0.2, // share of a hand's damping that reaches the shell's modes
    decay: { d0: 0.6, d1: 1.5, rad: [3.0, 0.3, 0.12, 0.06, 0.03] },
    eff: 0.6, // radiated share falls by this per nodal diameter
    tilt: -0.4,
    ring: 32,
    strike: [14, 19],
    cut: 1050, // the strike's fit covers the skin below about this
    thump: [0.5, 0.7],
    kinds: {
      open: { rho: [0.3, 0.65], fc: [500, 1200], hand: null },
      second: { rho: [0.55, 0.85], fc: [800, 1800], hand: [8, 20] },
    },
  },
  tiny: {
    f01: 291.0,
    beta: 8.0,
    stiff: 4e-5,
    jmax: 26,
    split: [0.003, 0.015],
    cavity: { detune: [0.006, 0.012], amp: [0.3, 0.7], tMul: [0.6, 0.85] },
    shell: [[1830, 0.55, 0.06], [3520, 0.38, 0.04], [5480, 0.24, 0.025], [7610, 0.15, 0.015]],
    shellLoss: 0.2,
    decay: { d0: 1.0, d1: 2.0, rad: [3.5, 0.5, 0.2, 0.1, 0.05] },
    eff: 0.6,
    tilt: -0.3,
    ring: 32,
    strike: [15, 19],
    cut: 1250,
    thump: [0.5, 0.7],
    kinds: {
      open: { rho: [0.3, 0.7], fc: [700, 1600], hand: null },
      second: { rho: [0.5, 0.85], fc: [1000, 2200], hand: [10, 22] },
    },
  },
  frame: {
    f01: 60.4,
    beta: 3.0,
    stiff: 1e-5,
    jmax: 64,
    split: [0.002, 0.01],
    cavity: null,
    shell: [],
    decay: { d0: 0.36, d1: 0.9, rad: [1.6, 0.45, 0.12, 0.05, 0.02] },
    eff: 0.75,
    tilt: -0.3,
    ring: 64,
    strike: [14, 18],
    cut: 1000,
    thump: [0.55, 0.75],
    // Struck area's radius (re the skin's): the palm in the centre is broad
    // and averages away the modes shorter than itself; fingers near the rim
    // are nearly a point.
    kinds: {
      open: { rho: [0.03, 0.22], fc: [250, 600], hand: null, palm: [0.22, 0.34] },
      second: { rho: [0.82, 0.93], fc: [900, 2000], hand: null, palm: [0.03, 0.07] },
    },
  },
};

// The drum as built: its modes and their fixed frequencies.
function buildDrum(name, seed) {
  const M = MODELS[name];
  const rng = new Rng(`${name}/drum`, seed);
  const g = (j) => (j / Math.sqrt(1 + M.beta / j)) * Math.sqrt(1 + M.stiff * j * j);
  const g01 = g(2.404825557695773);
  const modes = [];
  for (const { m, n, j } of membraneModes(M.jmax)) {
    const f = (M.f01 * g(j)) / g01;
    const norm = Math.abs(besselJ(m + 1, j)); // unit-energy mode shape
    if (m === 0) {
      modes.push({ role: `${m},${n}`, m, n, j, f, norm, orient: 0 });
    } else {
      const s = rng.range(M.split[0], M.split[1]);
      modes.push({ role: `${m},${n}c`, m, n, j, f: f * (1 - s / 2), norm, orient: 1 });
      modes.push({ role: `${m},${n}s`, m, n, j, f: f * (1 + s / 2), norm, orient: 2 });
    }
  }
  if (M.cavity) modes.push({ role: 'cavity', m: 0, f: M.f01 * (1 + rng.range(...M.cavity.detune)) });
  M.shell.forEach(([f, T, a], k) => modes.push({ role: `shell${k}`, m: -1, f: f * (1 + 0.002 * rng.normal()), T, a }));
  return { name, M, modes };
}

// One stroke on the drum: the physical modes with their decay and complex
// amplitude at the first sample.
function strokeModes(drum, kind, hardness, rng) {
  const { M } = drum;
  const K = M.kinds[kind];
  const tension = 1 + 0.003 * rng.normal();
  const rho = rng.range(...K.rho);
  const angle = rng.range(0, 2 * Math.PI);
  const fc = K.fc[0] * Math.pow(K.fc[1] / K.fc[0], hardness) * rng.spread(0.1);
  const hand = K.hand ? rng.range(...K.hand) : 0;
  const contact = (f) => 1 / Math.sqrt(1 + Math.pow(f / fc, 4));
  // The force lasts about as long as its spectrum's corner allows; the free
  // modes start from its centre.
  const tau = CONTACT / fc;
  // The mean of a mode over the struck disc is its value at the centre times
  // 2 J1(ka) / ka: a broad palm hears little of the short modes.
  const palm = K.palm ? rng.range(...K.palm) : 0;
  const area = (j) => (palm ? (2 * besselJ(1, j * palm)) / (j * palm) : 1);
  const D = M.decay;
  // 1 / T60: the skin's own loss, losses growing with frequency, and
  // radiation, strongest for the modes with fewest nodal diameters.
  const inv = (f, m) => D.d0 + D.d1 * Math.pow(f / 1000, 1.5) + D.rad[Math.min(m, D.rad.length - 1)];

  const out = [];
  let fund = null;
  for (const md of drum.modes) {
    if (md.m < 0 || md.role === 'cavity') continue;
    const f = md.f * tension;
    let T = rng.range(0.92, 1.08) / inv(f, md.m);
    if (hand) T = 1 / (1 / T + hand * rng.range(0.5, 1.3));
    const shape = besselJ(md.m, md.j * rho) / md.norm;
    const orient = md.orient === 0 ? 1 : md.orient === 1 ? Math.cos(md.m * angle) : Math.sin(md.m * angle);
    const a = shape * area(md.j) * orient * Math.pow(M.eff, md.m) * Math.pow(f / M.f01, M.tilt) * contact(f) * rng.spread(0.15);
    const x = { role: md.role, m: md.m, f, T, a, phase: (a < 0 ? Math.PI : 0) + delayPhase(f, tau) + 0.12 * rng.normal() };
    if (md.role === '0,1') fund = x;
    out.push(x);
  }
  for (const md of drum.modes) {
    if (md.role === 'cavity') {
      // The air in the body, pulled by the fundamental and leaking out of the foot.
      const T = fund.T * rng.range(...M.cavity.tMul);
      const a = fund.a * rng.range(...M.cavity.amp);
      const f = md.f * (1 + 0.3 * (tension - 1));
      out.push({ role: md.role, m: 0, f, T, a, phase: fund.phase + delayPhase(f - fund.f, tau) + 0.3 * rng.normal() });
    } else if (md.m < 0) {
      // The shell rings through the skin, and so drains into a hand on it.
      let T = md.T * rng.spread(0.1);
      if (hand) T = 1 / (1 / T + M.shellLoss * hand * rng.range(0.5, 1.3));
      const a = Math.abs(fund.a) * md.a * (contact(md.f) / contact(fund.f)) * rng.spread(0.3) * (rng.chance(0.5) ? 1 : -1);
      out.push({ role: md.role, m: -1, f: md.f, T, a, phase: (a < 0 ? Math.PI : 0) + delayPhase(md.f, tau) + 0.3 * rng.normal() });
    }
  }
  // The first tens of milliseconds decay faster than the tail: the hand is
  // still leaving the skin and the loudest motion radiates best.
  for (const x of out) x.Te = x.T * rng.range(0.5, 0.95);
  return { modes: out, fund, hand, tau };
}

const polar = (r, phase) => [r * Math.cos(phase), r * Math.sin(phase)];
const energy = (x) => (x.z[0] * x.z[0] + x.z[1] * x.z[1]) * x.T;

// The ring: what a fit of the tail from 50 ms on finds, strongest first.
function ringFrom(modes, count, rng, fRange) {
  const cands = modes.map((x) => {
    const f = N.freq(x.f * (1 + 0.0005 * rng.normal()));
    const T = N.ringT(x.T * rng.spread(0.05));
    const r = Math.abs(x.a) * Math.pow(10, (-3 * 0.05) / x.Te) * rng.spread(0.2);
    const phase = x.phase + 2 * Math.PI * x.f * 0.05 + 0.2 * rng.normal();
    return { role: x.role, f, T, z: polar(r, phase), fixed: false };
  }).filter((x) => x.f >= fRange[0] && x.f <= fRange[1]);
  cands.sort((p, q) => energy(q) - energy(p));
  if (cands.length < count) throw new Error('too few ring modes');
  return cands.slice(0, count);
}

// The strike: a fit of the first 70 ms below the cut, with the hand's thump
// and a few short transients the fit needed. Two places are kept for the
// contact modes, which follow the build-up once every other mode is final.
function strikeFrom(stroke, M, count, rng) {
  const fund = stroke.fund;
  const phys = stroke.modes.filter((x) => x.f < M.cut).map((x) => ({
    role: x.role,
    f: N.freq(x.f * (1 + 0.002 * rng.normal())),
    T: N.strikeT(x.Te * rng.spread(0.05)),
    z: polar(Math.abs(x.a) * rng.spread(0.12), x.phase + 0.05 * rng.normal()),
    fixed: false,
  }));
  phys.sort((p, q) => energy(q) - energy(p));
  let extra = rng.int(0, 2);
  extra = Math.max(extra, count - 1 - CONTACT_MODES - phys.length);
  const out = phys.slice(0, count - 1 - CONTACT_MODES - extra);
  const a0 = Math.abs(fund.a);
  out.push({
    role: 'thump',
    f: N.freq(fund.f * rng.range(...M.thump)),
    T: N.strikeT(rng.logRange(0.004, 0.015)),
    z: polar(a0 * rng.range(0.25, 0.6) * (stroke.hand ? 1.5 : 1), 0.2 * rng.normal()),
    fixed: false,
  });
  for (let k = 0; k < extra; k++) {
    out.push({
      role: 'transient',
      f: N.freq(rng.logRange(M.cut * 0.08, M.cut)),
      T: N.strikeT(rng.logRange(0.0035, 0.02)),
      z: polar(a0 * rng.logRange(0.03, 0.2), rng.range(0, 2 * Math.PI)),
      fixed: false,
    });
  }
  out.sort((p, q) => energy(q) - energy(p));
  return out;
}

// The contact modes of a strike (after strikeFrom) for its contact time: a
// slow one at a fifth of the contact's inverse and a quicker one at half of
// it (no higher than the strike's fit reaches), each lasting a few contacts
// but never shorter than the fits allow.
function addContact(strike, tau, M) {
  const basis = [
    { f: N.freq(Math.max(33, 0.2 / tau)), T: N.strikeT(Math.max(0.00325, 3 * tau)) },
    { f: N.freq(Math.max(40, Math.min(0.5 / tau, M.cut))), T: N.strikeT(Math.max(0.00325, 1.5 * tau)) },
  ];
  return strike.concat(contactModes(strike, tau, basis));
}

module.exports = { MODELS, buildDrum, strokeModes, ringFrom, strikeFrom, addContact, energy, polar };
