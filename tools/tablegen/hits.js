'use strict';
// Every fitted hit as a draft: the model's modes and noise rows, unrounded
// in their amplitudes, with the quoted rows and the table's extreme values
// put in place and marked fixed so that the level calibration leaves them be.
// A drum's contact modes are fitted last, to the strike as it finally is.

const facts = require('./facts');
const N = require('./numbers');
const { Rng } = require('./rng');
const drums = require('./drums');
const cymbals = require('./cymbals');
const { strikeNoise, lateNoise } = require('./noise');

const SR = 48000;
const WINDOW = 2400; // the first 50 ms, over which a hit's level is taken

// The one barrel hit whose tail fit kept fewer modes.
const SHORT_RING = { set: 'barrel', index: 17, count: 29 };

// Where the extremes of the table's ranges were recorded.
const PINS = [
  ['frame', 0, (d) => (pick(d.ring, 'f', -1).f = facts.bounds.ringF[0])], // the slackest centre stroke
  ['cymbal', 8, (d) => (pick(d.ring, 'f', 1).f = facts.bounds.ringF[1])],
  ['cymbal', 7, (d) => (pick(d.ring, 'T', 1).T = facts.bounds.ringT[1])],
  ['frame', 3, (d) => (pick(d.ring, 'T', 1).T = facts.bounds.drumRingTMax)],
  ['tiny', 4, (d) => (pick(d.ring, 'T', -1).T = facts.bounds.ringT[0])],
  ['frame', 3, (d) => (d.strike.find((x) => x.role === 'thump').f = facts.bounds.strikeF[0])],
  ['cymbal', 7, (d) => (pick(d.strike, 'f', 1).f = facts.bounds.strikeF[1])],
  ['tiny', 13, (d) => (pick(d.strike, 'T', -1).T = facts.bounds.strikeT[0])],
  ['cymbal', 6, (d) => (pick(d.strike, 'T', 1).T = facts.bounds.strikeT[1])],
  ['barrel', 14, (d) => fixPeak(d.nb[1], facts.bounds.noisePeak[1])],
  ['tiny', 0, (d) => fixPeak(d.nb[5], facts.bounds.noisePeak[0])],
  ['cymbal', 3, (d) => (d.nb[2].time = facts.bounds.noiseTime[1])],
  ['cymbal', 4, (d) => (d.nb[4].decay = facts.bounds.noiseDecay[1])],
  ['cymbal', 1, (d) => (d.nb[3].tail = facts.bounds.noiseTail[1])],
  ['cymbal', 2, (d) => Object.assign(d.lt[4], { level: facts.bounds.lateLevel[1], fixed: true })],
  ['tiny', 0, (d) => Object.assign(d.lt[3], { level: facts.bounds.lateLevel[0], fixed: true })],
  ['cymbal', 5, (d) => (d.lt[5].decay = facts.bounds.lateDecay[1])],
];

function pick(list, key, sign) {
  return list.reduce((best, x) => (sign * x[key] > sign * best[key] ? x : best));
}

function fixPeak(row, value) {
  row.peak = value;
  row.fixed = true;
}

function scaleModes(list, k) {
  for (const x of list) if (!x.fixed) x.z = [x.z[0] * k, x.z[1] * k];
}

// Start the amplitudes near the right level: the strike's modes alone a
// little under it, the noise making up the rest.
function prescale(d) {
  const rms = N.modesRms(d.strike, SR, WINDOW);
  const k = N.fromDb(d.db - 0.3) / rms;
  scaleModes(d.ring, k);
  scaleModes(d.strike, k);
}

// The strike-mode counts of a set: drawn per hit, the range's ends present.
function strikeCounts(name, hits, rng) {
  const [lo, hi] = name === 'cymbal' ? [64, 64] : drums.MODELS[name].strike;
  const counts = hits.map(() => rng.int(lo, hi));
  if (!counts.includes(lo)) counts[counts.indexOf(Math.min(...counts))] = lo;
  if (!counts.includes(hi)) counts[counts.indexOf(Math.max(...counts))] = hi;
  return counts;
}

// Hardness of each stroke: where its level lies among the hits of its kind.
function hardness(hits) {
  return hits.map((h) => {
    const dbs = hits.filter((x) => x.open === h.open).map((x) => x.db);
    const lo = Math.min(...dbs), hi = Math.max(...dbs);
    return (h.db - lo) / (hi - lo);
  });
}

function drumDraft(name, drum, h, hard, strikeCount, rng) {
  const M = drum.M;
  const kind = h.open ? 'open' : 'second';
  const stroke = drums.strokeModes(drum, kind, hard, rng);
  const ringCount = name === SHORT_RING.set && h.index === SHORT_RING.index ? SHORT_RING.count : M.ring;
  const d = {
    set: name,
    index: h.index,
    open: h.open,
    db: h.db,
    ring: drums.ringFrom(stroke.modes, ringCount, rng, facts.bounds.ringF),
    strike: drums.strikeFrom(stroke, M, strikeCount, rng),
    nb: strikeNoise(rng, name, kind, h.db, hard),
    lt: !h.open && name !== 'frame' ? lateNoise(rng, name, h.db) : null,
    tau: stroke.tau,
    quoted: name === 'barrel' && h.index === 0,
  };
  if (d.quoted) quoteBarrel0(d);
  return d;
}

// The strike's build-up under the hand, then a start near the level (the
// quoted hit is anchored on its quoted mode already).
function finishDrum(d) {
  d.strike = drums.addContact(d.strike, d.tau, drums.MODELS[d.set]);
  if (!d.quoted) prescale(d);
}

// The quoted hit: the model is anchored on the quoted fundamental, then the
// quoted modes and noise rows take the places of the model's own.
function quoteBarrel0(d) {
  const T = facts.telling.barrel0;
  const fund = d.strike.find((x) => x.role === '0,1');
  const k = Math.hypot(T.strike[2], T.strike[3]) / Math.hypot(...fund.z);
  scaleModes(d.ring, k);
  scaleModes(d.strike, k);
  const quoted = ['1,1c', 'cavity', '0,1'].map((role, i) => {
    const [f, T60, ar, ai] = T.ring[i];
    return { role, f, T: T60, z: [ar, ai], fixed: true };
  });
  const rest = d.ring.filter((x) => !quoted.some((q) => q.role === x.role));
  d.ring = quoted.concat(rest.slice(0, d.ring.length - quoted.length));
  const [f, T60, ar, ai] = T.strike;
  d.strike = [{ role: '0,1', f, T: T60, z: [ar, ai], fixed: true }].concat(d.strike.filter((x) => x !== fund));
  d.nb = T.nb.map(([peak, time, rise, decay, tail]) => ({ peak, time, rise, decay, tail, fixed: true }));
}

function cymbalDraft(pair, h, hard, rng) {
  const kind = h.open ? 'ringing' : 'crunched';
  const modes = cymbals.strokeModes(pair, kind, hard, rng);
  if (h.index === 9) favourQuotedPair(modes);
  const d = {
    set: 'cymbal',
    index: h.index,
    open: h.open,
    db: h.db,
    ring: cymbals.ringFrom(modes, 64, rng),
    strike: h.open ? cymbals.strikeFrom(modes, 64, rng) : [],
    nb: strikeNoise(rng, 'cymbal', h.open ? 'open' : 'second', h.db, hard),
    lt: h.open ? null : lateNoise(rng, 'cymbal', h.db),
  };
  if (h.index === 9) quoteCymbal9(d, modes, rng);
  if (h.open) {
    prescale(d);
  } else {
    // No strike modes: the ring is as loud as the grip let it be at 50 ms,
    // from a start a few dB under the crunch itself.
    const a0 = Math.sqrt(modes.reduce((s, x) => s + x.a * x.a, 0) / 2);
    scaleModes(d.ring, N.fromDb(d.db - 3) / a0);
  }
  return d;
}

// Hit 9 caught the quoted pair best: its two modes come out of the stroke
// as the loudest at 50 ms.
function favourQuotedPair(modes) {
  const quoted = facts.telling.cymbal9.ring.map(([f]) => f);
  const at50 = (x) => x.a * Math.pow(10, (-3 * 0.05) / x.T);
  const loudest = Math.max(...modes.filter((x) => !quoted.includes(x.f)).map(at50));
  for (const x of modes) if (quoted.includes(x.f)) x.a *= (1.1 * loudest) / at50(x);
}

// The quoted pair leads the ring with its fitted frequencies and T60s.
function quoteCymbal9(d) {
  const lead = facts.telling.cymbal9.ring.map(([f, T]) => {
    const x = d.ring.reduce((best, y) => (Math.abs(y.f - f) < Math.abs(best.f - f) ? y : best));
    if (Math.abs(x.f - f) > 1) throw new Error('cymbal 9: the quoted pair is not in the model');
    return Object.assign(x, { f, T });
  });
  d.ring = lead.concat(d.ring.filter((x) => !lead.includes(x)));
}

function buildDrafts(seed) {
  const sets = {};
  for (const name of facts.setNames) {
    const hits = facts.hitList(name);
    const hard = hardness(hits);
    const counts = strikeCounts(name, hits, new Rng(`${name}/counts`, seed));
    const body = name === 'cymbal' ? cymbals.buildCymbals(seed) : drums.buildDrum(name, seed);
    sets[name] = hits.map((h, i) => {
      const rng = new Rng(`${name}/${i}`, seed);
      return name === 'cymbal' ? cymbalDraft(body, h, hard[i], rng) : drumDraft(name, body, h, hard[i], counts[i], rng);
    });
  }
  for (const [name, index, apply] of PINS) apply(sets[name][index]);
  sets.barrel[11].lt = facts.telling.barrel11.lt.map(([level, decay]) => ({ level, decay, fixed: true }));
  for (const name of facts.setNames) if (name !== 'cymbal') sets[name].forEach(finishDrum);
  return sets;
}

// The table's hit for a draft whose free amplitudes are raised by gain dB,
// rounded as the fits were written.
function render(d, gain) {
  const k = N.fromDb(gain);
  // Frequencies and T60s were rounded by the models; only amplitudes move,
  // but for the part of a contact mode that balances fixed modes.
  const modes = (list) => {
    const out = { f: [], T: [], ar: [], ai: [] };
    for (const x of list) {
      const s = x.fixed ? 1 : k;
      const base = x.base || [0, 0];
      out.f.push(x.f);
      out.T.push(x.T);
      out.ar.push(N.amp(x.z[0] * s + base[0]));
      out.ai.push(N.amp(x.z[1] * s + base[1]));
    }
    return out;
  };
  const ring = modes(d.ring);
  const hit = { open: d.open, db: d.db, f: ring.f, T: ring.T, ar: ring.ar, ai: ring.ai, sk: modes(d.strike) };
  hit.nb = d.nb.map((r) => [N.dB(r.fixed ? r.peak : r.peak + gain), r.time, r.rise, r.decay, r.tail]);
  if (d.lt) hit.lt = d.lt.map((r) => [r.fixed ? r.level : N.lateDb(r.level + gain), r.decay]);
  return hit;
}

module.exports = { buildDrafts, render, SR, WINDOW };
