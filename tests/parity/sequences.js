'use strict';
// Sequences played through both engines. Each is a list of script lines
// (see tools/script/script.js). Deterministic: a small LCG varies the material.

const { lcg, play } = require('../../tools/script/script.js');

function kitWalk(rate, blocks, mute) {
  // Every instrument, white and black keys, a range of velocities.
  const events = [];
  const rnd = lcg(11 + Math.round(mute * 10));
  let at = 0;
  for (let note = 36; note <= 76; ++note) {
    events.push({ at, line: `note ${note} ${(0.2 + 0.8 * rnd()).toFixed(4)}` });
    at += Math.round(rate * (0.03 + 0.05 * rnd()));
  }
  return play(rate, [`param mute ${mute}`], events, at + rate * 1.5, blocks);
}

function chokeAndSteal(rate, blocks) {
  // Fast repeated hits on one drum (choke), then more than 16 at once (stealing).
  const events = [];
  let at = 0;
  for (let i = 0; i < 8; ++i, at += Math.round(rate * 0.02)) events.push({ at, line: `note ${i % 3 === 2 ? 54 : 53} 0.9` });
  for (let i = 0; i < 24; ++i, at += 37) events.push({ at, line: `note ${36 + ((i * 7) % 41)} ${(0.3 + (i % 5) * 0.15).toFixed(2)}` });
  events.push({ at: at + 2000, line: 'param choke 0' });
  for (let i = 0; i < 6; ++i) events.push({ at: at + 2100 + i * 500, line: `note ${72 + (i % 2)} 1` });
  return play(rate, ['param vary 0.8'], events, at + rate * 2, blocks);
}

function bendsAndParams(rate, blocks) {
  // Bends held across blocks, panics, and every block-read parameter moving.
  const events = [];
  const rnd = lcg(5);
  let at = 0;
  for (let i = 0; i < 40; ++i) {
    events.push({ at, line: `note ${36 + Math.floor(rnd() * 41)} ${rnd().toFixed(3)}` });
    if (i % 3 === 0) events.push({ at: at + 1, line: `bend ${(rnd() * 2 - 1).toFixed(4)}` });
    if (i % 7 === 0) events.push({ at: at + 2, line: `param pan ${(rnd() * 2 - 1).toFixed(3)}` });
    if (i % 5 === 0) events.push({ at: at + 3, line: `param strike ${(rnd() * 2).toFixed(3)}` });
    if (i % 9 === 0) events.push({ at: at + 4, line: `param tune ${(rnd() * 24 - 12).toFixed(2)}` });
    if (i % 11 === 0) events.push({ at: at + 5, line: `param ring ${(0.25 + rnd() * 1.75).toFixed(3)}` });
    if (i === 25) events.push({ at: at + 6, line: 'panic' });
    at += Math.round(rate * (0.02 + 0.1 * rnd()));
  }
  const setup = ['param bendRange 7', 'param dtune3 -5', 'param dpan6 0.9', 'param velCurve 0.8', 'param vol 0.9'];
  return play(rate, setup, events, at + rate, blocks);
}

module.exports = {
  'kit walk, wheel 0, 44100 Hz, blocks of 512': kitWalk(44100, [512], 0),
  'kit walk, wheel 0.5, 48000 Hz, odd blocks': kitWalk(48000, [1, 7, 333, 4096, 64], 0.5),
  'kit walk, wheel 1, 96000 Hz, blocks of 4096': kitWalk(96000, [4096], 1),
  'choke and stealing, 48000 Hz, blocks of 100': chokeAndSteal(48000, [100]),
  'choke and stealing, 96000 Hz, mixed blocks': chokeAndSteal(96000, [31, 2048, 9]),
  'bends, panics and parameters, 44100 Hz': bendsAndParams(44100, [256, 3, 1000]),
};
