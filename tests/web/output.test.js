// The output stage in script and the worklet, under Node: what the
// comparison with the plug-in's offline renderer cannot show (partition
// edges, how the live edition fades things in, allocation once running).
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const v8 = require('node:v8');
const out = require('../../web/js/output.js')();
const { GROOVE, timed } = require('./support');

const Q = out.QUANTUM;

// A fixed pseudo-random sequence, so that a failure repeats.
function noise(n, seed) {
  const a = new Float32Array(n);
  let x = seed >>> 0 || 1;
  for (let i = 0; i < n; i++) {
    x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0;
    a[i] = x / 4294967296 - 0.5;
  }
  return a;
}

test('room lengths follow size and rate to the sample (the fused rounding included)', () => {
  const rows = [
    [0, [23373, 25440, 50880]],
    [0.3, [35756, 38918, 77836]],
    [0.5, [57771, 62880, 125760]],
    [1, [160965, 175200, 350400]],
  ];
  for (const [size, lengths] of rows) {
    assert.deepEqual([44100, 48000, 96000].map((sr) => out.roomLength(Math.fround(size), sr)), lengths, `size ${size}`);
  }
  const [l, r] = out.roomResponse(Math.fround(0.3), 48000);
  assert.equal(l.length, 38918);
  for (const ch of [l, r]) {
    assert.ok(ch[0] === 0, `first sample ${ch[0]}`);
    let e = 0;
    for (const v of ch) e += v * v;
    assert.ok(Math.abs(e - 1) < 1e-6, `energy ${e}`);
  }
  assert.notDeepEqual(l, r);
  assert.deepEqual(out.roomResponse(Math.fround(0.3), 48000)[1], r);
});

test('the partitioned convolution is the direct one, across every partition edge', () => {
  // Shorter than one quantum, exactly the head, one past it, and ragged ends
  // in the second tier (partitions of 1024) and the third (8192, from 16384).
  for (const L of [100, 1024, 1025, 9000, 16385, 30000]) {
    const ir = [noise(L, L), noise(L, L + 1)];
    for (const h of ir) for (let i = 0; i < L; i++) h[i] *= Math.exp(-i / 8000);
    const n = 48 * 1024 + 3 * Q;
    const x = [noise(n, 7), new Float32Array(n)];
    for (let i = 0; i < n; i += 997) x[1][i] = 1; // impulses land everywhere in a period
    const y = [new Float32Array(n), new Float32Array(n)];
    const conv = out.roomConvolver(ir);
    const S = out.convolverScratch();
    for (let a = 0; a < n; a += Q) {
      out.convolve(conv, S, x[0].subarray(a, a + Q), x[1].subarray(a, a + Q), y[0].subarray(a, a + Q), y[1].subarray(a, a + Q));
    }
    let worst = 0;
    for (let c = 0; c < 2; c++) {
      // Every sample near the start, then a spread of them.
      for (let t = 0; t < n; t += t < 2048 ? 1 : 5) {
        let s = 0;
        for (let k = 0; k < L && k <= t; k++) s += ir[c][k] * x[c][t - k];
        // Relative to the output's size: the result is single precision.
        worst = Math.max(worst, Math.abs(s - y[c][t]) / Math.max(1, Math.abs(s)));
      }
    }
    assert.ok(worst < 2e-7, `response of ${L}: off by ${worst}`);
  }
});

test('live, the output fades in over 50 ms and a new room cross-fades in over 50 ms; offline starts whole', () => {
  const sr = 48000, steps = 2400; // floor(0.05 * sr)
  const one = (g) => out.roomConvolver([new Float32Array([g]), new Float32Array([g])]);
  const run = (chain, quanta) => {
    const rows = [];
    for (let q = 0; q < quanta; q++) {
      const l = new Float32Array(Q).fill(0.25), r = new Float32Array(Q).fill(0.25);
      chain.room(l, r);
      rows.push(...chain.roomL);
    }
    return rows;
  };

  // The room hears the dry signal until a response comes, then fades to it.
  const live = new out.Chain(sr, { wet: 0.25 });
  assert.deepEqual(run(live, 2), new Array(2 * Q).fill(0.25));
  live.offer(one(0.5));
  assert.equal(live.offer(one(0.5)) !== null, true, 'a newer response replaces one not yet taken');
  const fade = run(live, Math.ceil(steps / Q) + 1);
  assert.ok(Math.abs(fade[0] - (0.25 - 0.125 / steps)) < 1e-7, `first step ${fade[0]}`);
  // The step is single precision, so the ramp drifts a little on the way.
  assert.ok(Math.abs(fade[steps / 2 - 1] - 0.1875) < 1e-4, `half way ${fade[steps / 2 - 1]}`);
  assert.equal(fade[steps - 1], 0.125);
  assert.equal(fade[fade.length - 1], 0.125);
  // A response offered during a fade waits for its end.
  const again = new out.Chain(sr, { conv: one(1) });
  run(again, 1);
  again.offer(one(2));
  assert.ok(run(again, 1)[0] < 0.25 + 1e-6, 'the second response must wait');

  // The whole chain: silent at first, then rising over 50 ms.
  const chain = new out.Chain(sr, { wet: 0.25, conv: one(1) });
  const l = new Float32Array(Q).fill(0.1), r = new Float32Array(Q).fill(0.1);
  chain.process(l, r);
  const la = out.lookaheadFor(sr);
  assert.ok(l.subarray(0, la).every((v) => v === 0), 'the limiter\'s delay');
  const rising = (k) => ((0.9 + 0.225) * k / steps) * 0.1 * 1.44 * 0.70794576; // dry and room gains after k steps
  for (const j of [0, Q - la - 1]) assert.ok(Math.abs(l[la + j] - rising(j + 1)) < 1e-6, `sample ${la + j}: ${l[la + j]}`);
  const offline = new out.Chain(sr, { wet: 0.25, conv: one(1), offline: true });
  const ls = new Float32Array(Q).fill(0.1), rs = new Float32Array(Q).fill(0.1);
  offline.process(ls, rs);
  const settled = ls[la];
  assert.ok(Math.abs(settled - Math.fround(Math.fround(0.9 * 0.1 + 0.225 * 0.1) * 1.44 * 0.70794576)) < 1e-6, `offline starts at ${settled}`);
});

// The worklet's module as the build puts it together, run under Node with
// the worklet's globals stood in.
function loadWorklet(options) {
  let Processor = null;
  const posted = [];
  const sandbox = {
    sampleRate: 48000,
    currentFrame: 0,
    AudioWorkletProcessor: class { constructor() { this.port = { postMessage: (m) => posted.push(m) }; } },
    registerProcessor: (name, cls) => { Processor = cls; },
  };
  vm.createContext(sandbox);
  for (const rel of ['js/table.js', 'js/core.js', 'js/output.js', 'js/worklet.js']) {
    const file = path.resolve(__dirname, '../../web', rel);
    vm.runInContext(fs.readFileSync(file, 'utf8'), sandbox, { filename: file });
  }
  const p = new Processor({ processorOptions: options });
  const inputs = [];
  const outputs = [[new Float32Array(Q), new Float32Array(Q)]];
  // One quantum, handing tick buffers back as the page does.
  const back = { t: 'buf', data: null };
  const step = () => {
    p.process(inputs, outputs);
    sandbox.currentFrame += Q;
    while (posted.length) {
      const m = posted.pop();
      if (m.t === 'tick') {
        back.data = m.data;
        p.receive(back);
      }
    }
  };
  const play = (events) => { p.midi = events.map((e) => ({ at: e.at + sandbox.currentFrame, b: e.b })); p.midiNext = 0; };
  return { step, play, posted };
}

// Bytes now in the young generation, where every new object starts.
function youngBytes() {
  return v8.getHeapSpaceStatistics().find((x) => x.space_name === 'new_space').space_used_size;
}

test('once running, the worklet allocates nothing per quantum', (t) => {
  v8.setFlagsFromString('--expose-gc');
  const gc = vm.runInNewContext('gc');
  const w = loadWorklet({
    params: { wet: 0.5 },
    room: out.roomConvolver(out.roomResponse(Math.fround(0.3), 48000)),
  });
  const groove = timed(GROOVE);
  const last = Math.ceil(groove[groove.length - 1].at / Q) + 1;
  // Long enough for the script engine to settle its compiled code.
  for (let i = 0; i < 10; i++) {
    w.play(groove);
    for (let q = 0; q < 1500; q++) w.step();
  }
  // Measured while the hits ring, the room sounds, the limiter works and
  // ticks go out; a hit itself may allocate, so the hits come before.
  w.play(groove);
  for (let q = 0; q < last; q++) w.step();
  const quanta = 1500;
  gc();
  const before = youngBytes();
  for (let q = 0; q < quanta; q++) w.step();
  const grown = youngBytes() - before;
  t.diagnostic(`young generation grew by ${grown} bytes over ${quanta} quanta`);
  // The clock read and the message of each tick (one in 12 quanta) leave a
  // few bytes; one small object per quantum would be 16 bytes or more each.
  assert.ok(grown < 8 * quanta, `${grown} bytes over ${quanta} quanta`);
});
