'use strict';
// A hit's true level, as the page's script engine plays it: alone, at the
// set's natural size, left channel over the first 50 ms; and the calibration
// that brings each hit to its fitted level.

const path = require('path');
const { render, SR, WINDOW } = require('./hits');
const N = require('./numbers');

const CORE = path.join(__dirname, '..', '..', 'web', 'js', 'core.js');

// The instrument that plays each set at its recorded size, and its note.
const NATURAL = {
  barrel: { drum: 3, note: 53 },
  tiny: { drum: 4, note: 60 },
  frame: { drum: 1, note: 41 },
  cymbal: { drum: 6, note: 72 },
};

class Meter {
  constructor(table) {
    this.core = require(CORE)(table);
    this.left = new Float32Array(WINDOW);
    this.right = new Float32Array(WINDOW);
  }

  level(set, index) {
    const { drum, note } = NATURAL[set];
    const e = new this.core.Engine(SR, 7);
    e.setParam('vol', Math.SQRT1_2); // output gain 2 vol^2 = 1
    e.setParam('pan', 0);
    e.setParam(`dpan${drum}`, 0);
    e.noteOn(note, 1, index);
    e.process(this.left, this.right, WINDOW);
    let s = 0;
    for (let i = 0; i < WINDOW; i++) s += this.left[i] * this.left[i];
    return N.toDb(Math.sqrt(s / WINDOW));
  }
}

// Finds the gain (dB) on a draft's free amplitudes that meets its level; the
// level is not quite linear in it where some parts are fixed, so a secant.
function calibrate(meter, hits, d, tolerance) {
  const at = (gain) => {
    hits[d.index] = render(d, gain);
    return meter.level(d.set, d.index) - d.db;
  };
  let x0 = 0, e0 = at(x0);
  let x1 = -e0, e1 = at(x1);
  for (let k = 0; k < 40 && Math.abs(e1) > tolerance; k++) {
    const slope = (e1 - e0) / (x1 - x0);
    const step = slope > 0.05 && Number.isFinite(slope) ? e1 / slope : e1;
    x0 = x1;
    e0 = e1;
    x1 -= step;
    e1 = at(x1);
  }
  if (Math.abs(e1) > tolerance) throw new Error(`${d.set} ${d.index}: level off by ${e1.toFixed(4)} dB`);
  return x1;
}

module.exports = { Meter, calibrate, NATURAL };
