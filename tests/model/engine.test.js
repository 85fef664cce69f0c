// The script engine's own surface: seeds and determinism, what a fresh engine
// shows, the repeat rule, voices freeing, buffers, forced hits and parameter
// clamping. Choice, choke, stealing, panning, bends and rates are checked
// once, in the engine's tests, and the parity tests hold the script engine
// to the C++ engine sample for sample.
const test = require('node:test');
const assert = require('node:assert/strict');
const { core, TABLE, render } = require('./helpers.js');

const close = (a, b, tol, msg) => assert.ok(Math.abs(a - b) <= tol, `${msg}: ${a} vs ${b}`);

function playPattern(e) {
  const notes = [[53, 1], [54, 0.6], [36, 0.3], [72, 0.9], [73, 0.5], [60, 0.05], [47, 1], [65, 0.7]];
  const out = [];
  for (const [note, vel] of notes) {
    e.noteOn(note, vel);
    out.push(render(e, 1500, 500).L);
  }
  out.push(render(e, 20000, 4096).R);
  return out;
}

test('the same seed gives the same output; another seed another noise', () => {
  const a = playPattern(new core.Engine(48000, 99));
  const b = playPattern(new core.Engine(48000, 99));
  const c = playPattern(new core.Engine(48000, 100));
  assert.deepEqual(a, b);
  assert.notDeepEqual(a, c);
  assert.ok(a[0].some((x) => x !== 0));
});

test('a fresh engine shows no voices, no last note, the barrel drum and seed 12345', () => {
  const e = new core.Engine(48000);
  assert.deepEqual(e.getViz(new Array(8)), [0, 0, -1, 0, -1, 0, 3, 0]);
  assert.equal(e.seed, 12345);
  assert.equal(new core.Engine(48000, 0).seed, 12345);
  const out = [9, 9, 9, 9, 9, 9, 9, 9];
  assert.equal(e.getViz(out), out);
});

test('notes outside the kit change nothing at all', () => {
  const e = new core.Engine(48000, 5);
  e.noteOn(53, 1);
  render(e, 512);
  const before = { seed: e.seed, last: JSON.stringify(e.last), viz: e.getViz([]), active: e.v.map((v) => v.active) };
  const ref = new core.Engine(48000, 5);
  ref.noteOn(53, 1);
  render(ref, 512);
  for (const n of [35, 77, 0, 127]) e.noteOn(n, 1);
  assert.equal(e.seed, before.seed);
  assert.equal(JSON.stringify(e.last), before.last);
  assert.deepEqual(e.getViz([]), before.viz);
  assert.deepEqual(e.v.map((v) => v.active), before.active);
  assert.deepEqual(render(e, 2048), render(ref, 2048));
});

test('when only the last hit lies within reach it is chosen again without a draw', () => {
  const e = new core.Engine(48000, 3);
  e.setParam('vary', 0);
  // Targets about -29.4 dB (first kind: only hit 15 near) and -28.6 dB (second kind: only hit 11).
  const vel = Math.pow(10, (-28.62 + 7.74) / 30);
  e.noteOn(53, vel);
  assert.deepEqual([e.v[0].h[0], e.v[0].h[1]], [15, 11]);
  const seed = e.seed;
  e.noteOn(53, vel);
  assert.equal(e.seed, seed);
  assert.deepEqual([e.v[1].h[0], e.v[1].h[1]], [15, 11]);
});

test('a black-key choke glides the earlier hit out within about 70 ms', () => {
  const e = new core.Engine(48000, 2);
  e.noteOn(53, 1);
  render(e, 480);
  e.noteOn(54, 1);
  const g0 = e.v[0].g;
  render(e, 480);
  close(e.v[0].g, g0 * Math.exp(-1), 0.01 * g0, 'one time constant');
  render(e, 3000, 100);
  assert.equal(e.v[0].active, false);
  assert.equal(e.v[1].active, true);
});

test('a hit dies away and frees its voice', () => {
  const e = new core.Engine(48000, 4);
  e.noteOn(53, 1);
  render(e, 512);
  assert.deepEqual([e.nAct, e.nOsc], [1, 0]); // the ring starts at 50 ms
  render(e, 4096, 4096);
  assert.ok(e.nOsc > 20);
  render(e, 48000 * 8, 4096);
  assert.equal(e.v[0].active, false);
  render(e, 512);
  assert.deepEqual(e.getViz([]).slice(0, 3), [0, 0, 53]);
});

test('vol 0 silences the output while the voices run on', () => {
  const e = new core.Engine(48000, 1);
  e.setParam('vol', 0);
  e.noteOn(53, 1);
  const { L, R } = render(e, 4096);
  assert.ok(L.every((x) => x === 0) && R.every((x) => x === 0));
  assert.equal(e.nAct, 1);
  assert.equal(e.v[0].n, 4096);
});

test('process writes over its buffers', () => {
  const e = new core.Engine(48000, 1);
  const L = new Float32Array(64).fill(3), R = new Float32Array(64).fill(3);
  e.process(L, R, 32);
  assert.ok(L.subarray(0, 32).every((x) => x === 0) && R.subarray(0, 32).every((x) => x === 0));
  assert.equal(L[40], 3);
});

test('a forced hit sounds as fitted: only its own kind, gain 1, its own ring times', () => {
  // [note, hit index]: first and second kinds of each set, with and without late noise.
  const cases = [[53, 3], [53, 14], [48, 15], [60, 12], [60, 0], [41, 2], [41, 7], [72, 9], [73, 9], [72, 1]];
  for (const [note, k] of cases) {
    const D = core.DRUMS[core.drumFor(note)];
    const hit = core.SETS[D.set].hits[k];
    const kind = hit.open ? 0 : 1;
    const e = new core.Engine(48000, 7), ref = new core.Engine(48000, 7);
    for (const x of [e, ref]) {
      x.setParam('vol', Math.SQRT1_2);
      x.setParam('mute', 0.7);
      x.setParam('ring', 0.5);
    }
    e.noteOn(note, 0.4, k);
    ref.noteOn(note, 0.4);
    const v = e.v[0], name = `note ${note} hit ${k}`;
    assert.equal(e.seed, ref.seed, `${name}: the usual draws happen`);
    assert.deepEqual(e.last, ref.last, name);
    assert.equal(v.h[kind], k, name);
    assert.equal(v.h[1 - kind], ref.v[0].h[1 - kind], name);
    assert.equal(v.w[1 - kind], 0, name);
    close(v.w[kind], Math.pow(10, D.trim / 20), 1e-15, name);
    assert.equal(e.lastHit, k, name);
    assert.equal(v.lOn, Boolean(hit.lt) && hit.lt.some((row) => row[0] >= -150), name);
    const r = Math.pow(2, D.st / 12);
    for (let i = 0; i < hit.f.length; i++) {
      const o = kind * 64 + i;
      if (v.env[o] === 0) continue;
      close(v.rr[o], Math.exp(-6.9 / (Math.max(hit.T[i], 0.01) * 48000)), 1e-15, `${name} mode ${i}`);
      close(v.wB[o], 2 * Math.PI * hit.f[i] * r / 48000, 1e-12, `${name} mode ${i}`);
    }
    for (let o = (1 - kind) * 64; o < (2 - kind) * 64; o++) {
      assert.equal(v.env[o], 0, `${name}: other kind's ring is off`);
      assert.equal(v.eOn[o], 0, `${name}: other kind's strike is off`);
    }
    const { L } = render(e, 9600);
    assert.ok(L.some((x) => x !== 0) && L.every(Number.isFinite), name);
  }
});

test('setParam clamps, ignores unknown names, and the bend is clamped', () => {
  const e = new core.Engine(48000, 6);
  e.setParam('ring', 9);
  e.setParam('tune', -40);
  e.setParam('nonsense', 1);
  e.setParam('toString', 1);
  e.setParam(4, 1);
  assert.equal(e.p[4], 2);
  assert.equal(e.p[2], -12);
  assert.equal(e.p.length, 26);
  e.bend(3);
  assert.equal(e.bendFactor(), Math.pow(2, 2 / 12));
  e.noteOff(53);
  e.sustain(true);
});
