#!/usr/bin/env node
// How much slower the page's script engine is than the C++ engine on the
// benchmark's dense sequence (the "dense" scenario of Scenarios.cpp, note for
// note): a new hit every 30 ms cycling through all seven instruments at mute
// 0.5 (both kinds sound, voices get stolen), at 48000 Hz in blocks of 512.
// Both engines play the same script of the same length, and both are timed
// around their process calls only. Reports the median of several runs of each.
//
// usage: node tools/bench/script-speed.js [path/to/vellumet-script] [runs] [seconds]
'use strict';
const path = require('path');
const table = require('../../web/js/table.js');
const core = require('../../web/js/core.js')(table);
const { play, runScript, runNative } = require('../script/script.js');

function denseSequence(rate, seconds, block) {
  const lows = [36, 41, 48, 53, 60, 65, 72];
  const events = [];
  const step = Math.floor(0.03 * rate + 0.5);
  const total = Math.floor(seconds * rate);
  // The velocity as the MIDI path computes it: byte x (1 / 127), in single precision.
  const velocity = (byte) => Math.fround(Math.fround(byte) * Math.fround(1 / 127));
  for (let i = 0, at = 0; at < total; ++i, at += step)
    events.push({ at, line: `note ${lows[i % 7] + 2 * (i % 2)} ${velocity(70 + (i * 37) % 57)}` });
  return play(rate, ['param mute 0.5'], events, total, [block]);
}

const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];

const exe = process.argv[2] || path.join(__dirname, '..', '..', 'build', 'tools', 'vellumet-script');
const runs = Number(process.argv[3] || 5);
const seconds = Number(process.argv[4] || 20);
const lines = denseSequence(48000, seconds, 512);

const js = [], cpp = [];
for (let r = 0; r < runs; ++r) {
  js.push(runScript(core, lines).seconds);
  cpp.push(runNative(exe, lines).seconds);
}
const jsTime = median(js), cppTime = median(cpp);
console.log(`dense sequence, ${seconds} s of audio at 48000 Hz, blocks of 512, median of ${runs} runs`);
console.log(`  script engine (Node ${process.version}): ${jsTime.toFixed(3)} s CPU, ${(seconds / jsTime).toFixed(1)}x realtime`);
console.log(`  C++ engine:                      ${cppTime.toFixed(3)} s CPU, ${(seconds / cppTime).toFixed(1)}x realtime`);
console.log(`  C++ is ${(jsTime / cppTime).toFixed(2)}x faster than the script engine`);
