'use strict';
// Engine scripts: plain-text sequences of engine calls that both engines
// play (the C++ one through vellumet-script), for parity tests and timing.
//
// Lines: rate HZ | param NAME VALUE | note NOTE VELOCITY | bend VALUE | panic | process N
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');

function lcg(seed) {
  let a = seed >>> 0;
  return () => {
    a = (Math.imul(a, 1664525) + 1013904223) >>> 0;
    return a / 4294967296;
  };
}

// A script that plays `events` ({at, line}, sorted by sample) over
// `totalSamples`, with process calls cut at events and otherwise taken in
// turn from `blocks`.
function play(rate, setup, events, totalSamples, blocks) {
  const lines = [`rate ${rate}`, ...setup];
  let at = 0, next = 0, b = 0;
  while (at < totalSamples) {
    while (next < events.length && events[next].at <= at) lines.push(events[next++].line);
    let n = Math.min(blocks[b++ % blocks.length], totalSamples - at);
    if (next < events.length) n = Math.min(n, events[next].at - at);
    lines.push(`process ${n}`);
    at += n;
  }
  return lines;
}

// Plays a script through the page's script engine; returns interleaved
// output and the CPU seconds spent inside the engine.
function runScript(core, lines) {
  let engine = null, seconds = 0, length = 0;
  for (const line of lines) if (line.startsWith('process ')) length += 2 * Number(line.slice(8));
  const out = new Float32Array(length);
  const left = new Float32Array(4096), right = new Float32Array(4096);
  let at = 0;
  for (const line of lines) {
    const [op, a, b] = line.split(' ');
    if (op === 'rate') engine = new core.Engine(Number(a), 7);
    else if (op === 'param') engine.setParam(a, Number(b));
    else if (op === 'note') engine.noteOn(Number(a), Number(b));
    else if (op === 'bend') engine.bend(Number(a));
    else if (op === 'panic') engine.panic();
    else if (op === 'process') {
      const n = Number(a);
      const start = process.cpuUsage();
      engine.process(left, right, n);
      const used = process.cpuUsage(start);
      seconds += (used.user + used.system) * 1e-6;
      for (let i = 0; i < n; ++i) { out[at++] = left[i]; out[at++] = right[i]; }
    }
  }
  return { out, seconds };
}

// Plays a script through the C++ engine (the vellumet-script program).
function runNative(exe, lines) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vellumet-script-'));
  try {
    fs.writeFileSync(path.join(dir, 'seq.txt'), lines.join('\n') + '\n');
    const printed = execFileSync(exe, ['--cpu-time', path.join(dir, 'seq.txt'), path.join(dir, 'out.f32')]);
    const bytes = fs.readFileSync(path.join(dir, 'out.f32'));
    const out = new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
    return { out, seconds: Number(String(printed).trim()) };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

module.exports = { lcg, play, runScript, runNative };
