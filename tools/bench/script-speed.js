#!/usr/bin/env node
// How much slower the page's script engine is than the C++ engine on the
// same dense sequence: a new hit every 30 ms cycling through all seven
// instruments at mute 0.5 (both kinds sound, voices get stolen), 20 s at
// 48000 Hz in blocks of 512. Reports the median of several runs of each.
//
// usage: node tools/bench/script-speed.js [path/to/vellumet-script] [runs]
'use strict';
const path = require('path');
const table = require('../../web/js/table.js');
const core = require('../../web/js/core.js')(table);
const { play, runScript, runNative } = require('../script/script.js');

function denseSequence(rate, seconds, block) {
  const lows = [36, 41, 48, 53, 60, 65, 72];
  const events = [];
  const step = Math.round(0.03 * rate);
  for (let i = 0, at = 0; at < seconds * rate; ++i, at += step)
    events.push({ at, line: `note ${lows[i % 7] + (i % 3)} ${(0.5 + 0.5 * ((i * 37) % 11) / 10).toFixed(3)}` });
  return play(rate, ['param mute 0.5'], events, seconds * rate, [block]);
}

const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];

const exe = process.argv[2] || path.join(__dirname, '..', '..', 'build', 'tools', 'vellumet-script');
const runs = Number(process.argv[3] || 5);
const seconds = 20;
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
