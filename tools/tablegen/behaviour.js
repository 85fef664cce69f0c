#!/usr/bin/env node
'use strict';
// How the table behaves as instruments, in figures taken from its numbers:
// how the strike starts, how much shorter the hand makes the ring, how much
// brighter the frame drum's edge is. The table's test holds them to their
// thresholds; run alone, this prints them.
//
//   node tools/tablegen/behaviour.js [table.js]

const path = require('path');

const SR = 48000;
const ONSET_WINDOW = 480; // the first 10 ms
const PEAK_WINDOW = 4800; // a rendered hit's peak lies within its first 100 ms
const HAND_SETS = ['barrel', 'tiny', 'cymbal'];
const NATURAL = { barrel: [3, 53], tiny: [4, 60], frame: [1, 41], cymbal: [6, 72] };

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const amps = (m) => m.ar.map((ar, i) => Math.hypot(ar, m.ai[i]));

// The strike modes' sum over the first n samples, as the engine runs them.
function strikeSum(sk, n, sr = SR) {
  const out = new Float64Array(n);
  sk.f.forEach((f, k) => {
    const rr = Math.exp(-6.9 / (Math.max(sk.T[k], 0.001) * sr));
    const w = (2 * Math.PI * f) / sr;
    const cr = rr * Math.cos(w), ci = rr * Math.sin(w);
    let re = sk.ar[k], im = sk.ai[k];
    for (let t = 0; t < n; t++) {
      out[t] += re;
      const nr = re * cr - im * ci;
      im = re * ci + im * cr;
      re = nr;
    }
  });
  return out;
}

// The strike modes' first sample against their largest value in 10 ms.
function onsetRatio(hit) {
  const s = strikeSum(hit.sk, ONSET_WINDOW);
  let peak = 0;
  for (const x of s) peak = Math.max(peak, Math.abs(x));
  return Math.abs(s[0]) / peak;
}

// 3 x the time in which the ring's summed mode power falls by 20 dB.
function earlyDecay(hit) {
  const A2 = amps(hit).map((a) => a * a);
  const power = (t) => A2.reduce((s, a, k) => s + a * Math.pow(10, (-6 * t) / hit.T[k]), 0);
  const target = power(0) / 100;
  let lo = 0, hi = 60;
  for (let k = 0; k < 60; k++) {
    const mid = (lo + hi) / 2;
    if (power(mid) > target) lo = mid;
    else hi = mid;
  }
  return 3 * (lo + hi) / 2;
}

// Amplitude-weighted mean frequency of a list of modes.
function centroid(m) {
  const A = amps(m);
  const sum = A.reduce((s, a) => s + a, 0);
  return A.reduce((s, a, k) => s + a * m.f[k], 0) / sum;
}

// The strike noise's amplitude-weighted mean band centre.
function noiseCentroid(hit, NB) {
  const A = hit.nb.map(([peak]) => Math.pow(10, peak / 20));
  return A.reduce((s, a, b) => s + a * NB[b][0], 0) / A.reduce((s, a) => s + a, 0);
}

// Median of b's figures over median of a's, and the share of (a, b) pairs
// in which b's figure is the smaller (or the larger).
function compare(a, b, bLarger) {
  let wins = 0;
  for (const x of a) for (const y of b) if (bLarger ? y > x : y < x) wins++;
  return { ratio: median(b) / median(a), pairs: wins / (a.length * b.length) };
}

const kinds = (table, name) => {
  const hits = table.sets[name].hits;
  return [hits.filter((h) => h.open), hits.filter((h) => !h.open)];
};

// Sample index of each hit's largest absolute output, played alone at its
// set's natural size as its level is measured.
function peakSamples(table, corePath) {
  const core = require(corePath)(table);
  const left = new Float32Array(PEAK_WINDOW), right = new Float32Array(PEAK_WINDOW);
  const out = {};
  for (const name of Object.keys(table.sets)) {
    const [drum, note] = NATURAL[name];
    out[name] = table.sets[name].hits.map((h, i) => {
      const e = new core.Engine(SR, 7);
      e.setParam('vol', Math.SQRT1_2);
      e.setParam(`dpan${drum}`, 0);
      e.noteOn(note, 1, i);
      e.process(left, right, PEAK_WINDOW);
      let at = 0;
      for (let t = 1; t < PEAK_WINDOW; t++) if (Math.abs(left[t]) > Math.abs(left[at])) at = t;
      return at;
    });
  }
  return out;
}

// Every figure, by name. `corePath` is the page's model script, which plays
// the hits for the peak times.
function figures(table, corePath) {
  const f = {};
  const peaks = peakSamples(table, corePath);
  for (const name of Object.keys(table.sets)) {
    const withStrike = table.sets[name].hits.filter((h) => h.sk.f.length > 0);
    const ratios = withStrike.map(onsetRatio);
    f[`${name}.onset.quiet`] = ratios.filter((r) => r <= 0.5).length / ratios.length;
    f[`${name}.onset.worst`] = Math.max(...ratios);
    f[`${name}.peak.earliestMs`] = (Math.min(...peaks[name]) / SR) * 1000;
  }
  for (const name of HAND_SETS) {
    const [open, damped] = kinds(table, name).map((hs) => hs.map(earlyDecay));
    const c = compare(open, damped, false);
    f[`${name}.hand.decayRatio`] = c.ratio;
    f[`${name}.hand.shorterPairs`] = c.pairs;
  }
  const [centre, edge] = kinds(table, 'frame');
  const ring = compare(centre.map(centroid), edge.map(centroid), true);
  f['frame.edge.ringRatio'] = ring.ratio;
  f['frame.edge.ringPairs'] = ring.pairs;
  const strike = compare(centre.map((h) => centroid(h.sk)), edge.map((h) => centroid(h.sk)), true);
  f['frame.edge.strikeRatio'] = strike.ratio;
  f['frame.edge.strikePairs'] = strike.pairs;
  const noise = compare(centre.map((h) => noiseCentroid(h, table.NB)), edge.map((h) => noiseCentroid(h, table.NB)), true);
  f['frame.edge.noiseRatio'] = noise.ratio;
  f['frame.edge.noisePairs'] = noise.pairs;
  return f;
}

function main() {
  const root = path.join(__dirname, '..', '..');
  const tablePath = path.resolve(process.argv[2] || path.join(root, 'web', 'js', 'table.js'));
  const f = figures(require(tablePath), path.join(root, 'web', 'js', 'core.js'));
  for (const [k, v] of Object.entries(f)) console.log(`${k.padEnd(28)} ${v.toFixed(3)}`);
}

if (require.main === module) main();

module.exports = { figures, onsetRatio, earlyDecay, centroid, noiseCentroid, strikeSum, compare, median };
