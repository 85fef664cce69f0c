'use strict';
// Rounding to the precision the fits were written with, and a strike-only
// level for first estimates.

function fixed(x, decimals) {
  const k = Math.pow(10, decimals);
  const y = Math.round(x * k) / k;
  return y === 0 ? 0 : y; // never -0: it would not survive the round trip as text
}

function sig(x, digits) {
  if (x === 0) return 0;
  const y = Number(x.toPrecision(digits));
  return y === 0 ? 0 : y;
}

const freq = (x) => fixed(x, 3);
const ringT = (x) => sig(x, 4);
const strikeT = (x) => sig(x, 5);
const amp = (x) => sig(x, 6);
const dB = (x) => fixed(x, 3);
const lateDb = (x) => fixed(x, 2);
const seconds = (x) => sig(x, 4);
const onsetTime = (x) => fixed(x, 5); // 10 microsecond steps

const clamp = (x, lo, hi) => (x < lo ? lo : x > hi ? hi : x);

// The rms over the first n samples of a sum of decaying modes, each the real
// part of z (rr e^{i w})^t; the strike's modes alone, before any noise.
function modesRms(modes, sr, n) {
  const out = new Float64Array(n);
  for (const md of modes) {
    const rr = Math.exp(-6.9 / (Math.max(md.T, 0.001) * sr));
    const w = (2 * Math.PI * md.f) / sr;
    const cr = rr * Math.cos(w), ci = rr * Math.sin(w);
    let re = md.z[0], im = md.z[1];
    for (let t = 0; t < n; t++) {
      out[t] += re;
      const nr = re * cr - im * ci;
      im = re * ci + im * cr;
      re = nr;
    }
  }
  let s = 0;
  for (let t = 0; t < n; t++) s += out[t] * out[t];
  return Math.sqrt(s / n);
}

const toDb = (x) => 20 * Math.log10(x);
const fromDb = (x) => Math.pow(10, x / 20);

module.exports = { fixed, sig, freq, ringT, strikeT, amp, dB, lateDb, seconds, onsetTime, clamp, modesRms, toDb, fromDb };
