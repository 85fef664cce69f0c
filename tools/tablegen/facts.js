'use strict';
// What the recordings fixed and the rest of the system relies on: the
// header constants, the six noise bands, every hit's kind and level, the mode
// counts, the ranges the fits stayed in, and the rows quoted verbatim.

const header = { sr: 48000, TS: 0.05, XF: 0.02, NS: 3360 };

// Centre (geometric mean of the edges) and Q (centre over width), as stored.
const NB = [
  [1341.640786499874, 1.6770509831248424],
  [2323.7900077244503, 1.9364916731037085],
  [3674.234614174767, 2.449489742783178],
  [5612.486080160912, 2.244994432064365],
  [8774.964387392121, 2.19374109684803],
  [14071.247279470288, 2.0101781827814698],
];

// Measured gains bringing uniform noise in -1..1 to unit rms through each
// band's filter pair at 48 kHz (not the analytic values).
const NBK = [
  10.834613282863103,
  8.738104152384807,
  7.982640178834132,
  6.358081678768037,
  5.4967172405482465,
  5.126711565922542,
];

// Level of every hit over its first 50 ms, dB; first-kind and second-kind
// hits by index.
const levels = {
  barrel: {
    open: { 0: -20.75, 1: -16.54, 2: -14.63, 3: -21.28, 4: -13.85, 5: -17.09, 6: -12.21, 7: -19.57, 8: -15.15, 9: -9.38, 10: -8.47, 15: -26.76 },
    second: { 11: -28.62, 12: -20.94, 13: -9.99, 14: -7.74, 16: -25.39, 17: -23.58, 18: -23.89, 19: -21.32, 20: -19.89, 21: -12.71, 22: -12.55, 23: -18.2 },
  },
  tiny: {
    open: { 9: -27.74, 10: -18.85, 11: -14.77, 12: -16.19, 13: -10.96, 14: -14.32, 15: -16.6, 16: -16.29, 17: -16.37, 18: -19.39, 19: -13.86, 20: -15.16, 21: -17.07, 22: -22.09, 23: -16.04 },
    second: { 0: -37.52, 1: -31.76, 2: -23.66, 3: -20.99, 4: -26.84, 5: -31.06, 6: -32.2, 7: -27.78, 8: -26.74 },
  },
  frame: {
    open: { 0: -25.29, 1: -15.76, 2: -11.9, 3: -8.48, 4: -22.08, 5: -12.52 },
    second: { 6: -16.81, 7: -29.63, 8: -15.99, 9: -13.57 },
  },
  cymbal: {
    open: { 6: -28.3, 7: -19.4, 8: -16.54, 9: -12.95 },
    second: { 0: -34.29, 1: -25.55, 2: -18.17, 3: -26.56, 4: -19.64, 5: -18.37 },
  },
};

const setNames = ['barrel', 'tiny', 'frame', 'cymbal'];

// Hits of a set in table order: { index, open, db }.
function hitList(name) {
  const L = levels[name];
  const out = [];
  for (const [k, db] of Object.entries(L.open)) out[+k] = { index: +k, open: true, db };
  for (const [k, db] of Object.entries(L.second)) out[+k] = { index: +k, open: false, db };
  for (let i = 0; i < out.length; i++) if (!out[i]) throw new Error(`${name}: hit ${i} has no level`);
  return out;
}

// The ranges every fit stayed in, inclusive.
const bounds = {
  ringF: [59.289, 15988.892],
  ringT: [0.0168, 9],
  drumRingTMax: 3,
  strikeF: [32.111, 13591.233],
  strikeT: [0.00325, 123.31242],
  noisePeak: [-68.67, -6.675],
  noiseTime: [0.00025, 0.003],
  noiseDecay: [0.001, 0.03],
  noiseTail: [-45, -8],
  lateLevel: [-94.19, -47.76],
  lateDecay: [0.06, 1],
};

// A silent late-noise band, as the fits wrote it.
const SILENT = [-200, 0.05];

// Rows quoted from the fits, kept exactly.
const telling = {
  barrel0: {
    ring: [
      [363.984, 0.9188, 0.0259969, 0.0319607],
      [189.983, 0.2338, -0.069115, 0.0140744],
      [188.903, 0.3428, 0.0360243, -0.00185284],
    ],
    strike: [188.144, 0.16505, 0.183844, 0.0122598],
    nb: [
      [-22.695, 0.00067, 0.00067, 0.001429, -20.274],
      [-18.969, 0.00048, 0.00048, 0.001, -26.685],
      [-23.198, 0.0004, 0.0004, 0.00108, -45.0],
      [-32.54, 0.00025, 0.00025, 0.001725, -27.927],
      [-32.219, 0.00025, 0.00025, 0.001, -45.0],
      [-32.651, 0.00025, 0.00025, 0.001, -45.0],
    ],
  },
  barrel11: {
    lt: [[-74.99, 0.1004], [-88.68, 0.101], [-83.87, 0.06], [-88.93, 0.06], [-200, 0.05], [-200, 0.05]],
  },
  // The first ring pair of cymbal hit 9: frequency and T60 only.
  cymbal9: { ring: [[8476.799, 0.4331], [8478.763, 0.4243]] },
};

module.exports = { header, NB, NBK, levels, setNames, hitList, bounds, SILENT, telling };
