'use strict';
// The strike's band noise and the late noise of damped hits, drawn around a
// profile per set and kind. Levels are relative to the hit's own level, so a
// harder stroke is noisier in proportion and brighter by the slope.

const N = require('./numbers');
const { bounds, SILENT } = require('./facts');

// Per band, lowest to highest: peak level (dB re the hit's level), its tilt
// with hardness, rise (ms), fast decay (ms), tail (dB re the peak).
const strikeProfiles = {
  barrel: {
    // a palm's short slap on the skin; the rim stroke's crack above 3 kHz
    open: { peak: [-2, -0.5, -3, -11.5, -12, -12.5], tilt: [0, 0.5, 1, 2, 3, 3.5], rise: [0.6, 0.45, 0.38, 0.25, 0.25, 0.25], decay: [1.35, 1.05, 1.1, 1.5, 1.05, 1.0], tail: [-22, -27, -40, -29, -43, -44] },
    // the hand stays: louder and longer in the middle bands
    second: { peak: [-2, -1.5, -2, -5, -7, -9], tilt: [0, 0.5, 1, 1.5, 2, 2.5], rise: [0.5, 0.4, 0.32, 0.25, 0.25, 0.25], decay: [2.4, 2.1, 1.9, 1.8, 1.5, 1.3], tail: [-18, -21, -25, -27, -32, -36] },
  },
  tiny: {
    open: { peak: [-4, -1.5, -1.5, -8, -10, -11], tilt: [0, 0.5, 1, 2, 2.5, 3], rise: [0.45, 0.35, 0.3, 0.25, 0.25, 0.25], decay: [1.2, 1.0, 1.0, 1.3, 1.05, 1.0], tail: [-24, -27, -35, -30, -42, -44] },
    second: { peak: [-4, -2, -1.5, -4.5, -6.5, -8.5], tilt: [0, 0.5, 1, 1.5, 2, 2.5], rise: [0.4, 0.32, 0.28, 0.25, 0.25, 0.25], decay: [2.0, 1.8, 1.7, 1.6, 1.4, 1.2], tail: [-19, -22, -25, -28, -33, -37] },
  },
  frame: {
    // a big soft skin: the palm's noise is low and short in the centre
    open: { peak: [-7, -8, -11, -17, -21, -25], tilt: [0, 0.5, 1, 1.5, 2, 2], rise: [0.9, 0.7, 0.5, 0.35, 0.3, 0.25], decay: [2.0, 1.6, 1.4, 1.2, 1.1, 1.0], tail: [-20, -25, -30, -35, -40, -44] },
    // fingers near the rim: bright and crisp
    second: { peak: [-4, -2.5, -3, -7, -10, -13], tilt: [0, 0.5, 1, 1.5, 2, 2.5], rise: [0.5, 0.4, 0.32, 0.25, 0.25, 0.25], decay: [2.8, 2.4, 2.0, 1.6, 1.3, 1.1], tail: [-19, -22, -26, -30, -34, -38] },
  },
  cymbal: {
    // the touch of metal on metal before the ring
    open: { peak: [-22, -19, -15, -12, -11, -13], tilt: [0, 0.5, 1, 1.5, 2, 2], rise: [0.3, 0.25, 0.25, 0.25, 0.25, 0.25], decay: [1.8, 1.7, 1.6, 1.5, 1.4, 1.3], tail: [-32, -30, -30, -28, -28, -30] },
    // two plates held together chatter: slow rise, long bright grit
    second: { peak: [-8, -5.5, -3, -1.5, -1, -2.5], tilt: [0, 0.5, 1, 1.5, 2, 2], rise: [1.4, 1.3, 1.2, 1.1, 1.0, 1.0], decay: [8, 10, 12, 13, 14, 12], tail: [-15, -14, -13, -12, -13, -15] },
  },
};

// Late noise, per band: level (dB re the hit's level, null for a band that
// never sounds) and decay time constant (s).
const lateProfiles = {
  barrel: { level: [-47, -59, -55, -60, null, null], decay: [0.1, 0.1, 0.07, 0.065, 0.05, 0.05] },
  tiny: { level: [-42, -49, -47, -52, -55, null], decay: [0.085, 0.08, 0.07, 0.065, 0.06, 0.05] },
  // the grit rings on with the metal; the lowest band only sometimes
  cymbal: { level: [-47, -41, -37, -35, -34.5, -36], decay: [0.18, 0.28, 0.38, 0.48, 0.6, 0.55] },
};

function strikeNoise(rng, set, kind, db, hardness) {
  const P = strikeProfiles[set][kind];
  const ms = 0.001;
  const rows = [];
  for (let b = 0; b < 6; b++) {
    const peak = db + P.peak[b] + P.tilt[b] * (2 * hardness - 1) + 1.2 * rng.normal();
    const [tLo, tHi] = bounds.noiseTime;
    const rise = N.onsetTime(N.clamp(P.rise[b] * ms * rng.spread(0.3), tLo, tHi));
    // Now and then a band peaks a little after it starts (a second contact).
    const lag = rng.chance(0.2) ? rng.range(0.05, 0.4) * ms : 0;
    const time = N.onsetTime(N.clamp(rise + lag, rise, tHi));
    const decay = N.seconds(N.clamp(P.decay[b] * ms * rng.spread(0.3), ...bounds.noiseDecay));
    const tail = N.dB(N.clamp(P.tail[b] + 4 * rng.normal(), ...bounds.noiseTail));
    rows.push({ peak, time, rise, decay, tail, fixed: false });
  }
  return rows;
}

function lateNoise(rng, set, db) {
  const P = lateProfiles[set];
  const rows = [];
  for (let b = 0; b < 6; b++) {
    let off = P.level[b];
    if (set === 'tiny' && b === 4 && rng.chance(0.5)) off = null;
    if (set === 'cymbal' && b === 0 && rng.chance(0.5)) off = null;
    if (off === null) {
      rows.push({ level: SILENT[0], decay: SILENT[1], fixed: true });
      continue;
    }
    const level = db + off + 1.5 * rng.normal();
    const decay = N.seconds(N.clamp(P.decay[b] * rng.spread(0.2), ...bounds.lateDecay));
    rows.push({ level, decay, fixed: false });
  }
  return rows;
}

module.exports = { strikeNoise, lateNoise };
