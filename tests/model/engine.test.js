// The script engine's behaviour on the measured table: choice, choke, voices,
// panning, forced hits and determinism.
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

test('at vary 0 full-velocity barrel hits alternate between hits 10 and 9', () => {
  const e = new core.Engine(48000, 3);
  e.setParam('vary', 0);
  const seen = [];
  for (let k = 0; k < 8; k++) {
    e.noteOn(53, 1);
    seen.push(e.lastHit);
  }
  for (let k = 0; k < 8; k++) {
    assert.ok(seen[k] === 9 || seen[k] === 10, `hit ${seen[k]}`);
    if (k > 0) assert.notEqual(seen[k], seen[k - 1]);
  }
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

test('key colour and mod wheel weigh the two kinds', () => {
  const e = new core.Engine(48000, 1);
  e.noteOn(54, 1); // black key, mute 0
  assert.equal(e.v[0].w[0], 0);
  assert.ok(e.v[0].w[1] > 0);
  assert.equal(e.lastHit, e.v[0].h[1]);
  e.setParam('mute', 0.5);
  e.setParam('choke', 0);
  e.noteOn(53, 1); // white key
  const v = e.v[1];
  const full = (set, h, top) => Math.pow(10, core.clamp(top - TABLE.sets[set].hits[h].db, -40, 3) / 20);
  close(v.w[0], 0.5 * full('barrel', v.h[0], core.SETS.barrel.ro[1]), 1e-15, 'first kind');
  close(v.w[1], 0.5 * full('barrel', v.h[1], core.SETS.barrel.rd[1]), 1e-15, 'second kind');
  assert.equal(e.lastHit, v.h[1]);
  assert.equal(e.getViz([])[5], 0.5);
});

test('the choke lowers earlier targets on the same instrument only', () => {
  const drumGk = 1 - Math.exp(-1 / (0.01 * 48000));
  const cymGk = 1 - Math.exp(-1 / (0.004 * 48000));
  // [params, notes played in order, expected gT of each voice, expected gk of voice 0]
  const cases = [
    [{}, [53, 53, 53], [0.36, 0.6, 1], drumGk],
    [{}, [53, 54], [0, 1], drumGk],
    [{ mute: 0.5 }, [53, 53], [0.3, 1], drumGk],
    [{ choke: 0 }, [53, 54, 53], [1, 1, 1], drumGk],
    [{}, [53, 48, 60], [1, 1, 1], 0],
    [{ choke: 0 }, [72, 72], [1, 1], cymGk],
    [{ choke: 0 }, [72, 73], [0, 1], cymGk],
    [{ choke: 0, mute: 0.5 }, [72, 72], [0.5, 1], cymGk],
    [{}, [72, 72], [0.6, 1], cymGk],
  ];
  for (const [params, notes, gT, gk] of cases) {
    const e = new core.Engine(48000, 11);
    for (const [k, x] of Object.entries(params)) e.setParam(k, x);
    for (const n of notes) e.noteOn(n, 0.8);
    const name = `${JSON.stringify(params)} ${notes}`;
    gT.forEach((t, i) => close(e.v[i].gT, t, 1e-12, `${name} voice ${i}`));
    close(e.v[0].gk, gk, 1e-15, `${name} glide`);
  }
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

test('a 17th note steals the voice with the lowest gain x peak x age factor', () => {
  const e = new core.Engine(48000, 8);
  e.setParam('choke', 0);
  for (let k = 0; k < 16; k++) {
    e.noteOn(36 + ((k * 5) % 41), k === 7 ? 0.01 : 0.5 + 0.03 * k);
    render(e, 256, 256);
  }
  assert.ok(e.v.every((v) => v.active));
  const score = (v) => v.g * v.peak * Math.exp(-v.age / e.sr);
  let victim = 0;
  e.v.forEach((v, i) => { if (score(v) < score(e.v[victim])) victim = i; });
  assert.equal(victim, 7);
  const ages = e.v.map((v) => v.age);
  e.noteOn(60, 1);
  e.v.forEach((v, i) => assert.equal(v.age, i === victim ? 0 : ages[i], `voice ${i}`));
  assert.equal(e.v[victim].drum, 4);
  e.panic();
  assert.ok(e.v.every((v) => !v.active));
  e.noteOn(53, 1);
  assert.equal(e.v[0].drum, 3);
  assert.equal(e.v[0].age, 0);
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

test('pan law: centre gives out on both sides, a side gives sqrt 2 x out', () => {
  const cases = [[0, 0, 1, 1], [-1, 0, Math.SQRT2, 0], [1, 0, 0, Math.SQRT2], [0.6, 0.9, 0, Math.SQRT2],
    [0, -0.5, Math.SQRT2 * Math.cos(Math.PI / 8), Math.SQRT2 * Math.sin(Math.PI / 8)]];
  for (const [pan, dpan, l, r] of cases) {
    const e = new core.Engine(48000, 1);
    e.setParam('vol', 0.5);
    e.setParam('pan', pan);
    e.setParam('dpan3', dpan);
    render(e, 16);
    close(e.GL[3], l * 0.5, 1e-12, `left ${pan} ${dpan}`);
    close(e.GR[3], r * 0.5, 1e-12, `right ${pan} ${dpan}`);
  }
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

test('band gains and filter centres follow the sample rate', () => {
  const cases = [
    [48000, TABLE.NBK, TABLE.NB.map((b) => b[0])],
    [96000, TABLE.NBK.map((k) => k * Math.SQRT2), TABLE.NB.map((b) => b[0])],
    [32000, TABLE.NBK.map((k) => k * Math.sqrt(32000 / 48000)), [...TABLE.NB.slice(0, 5).map((b) => b[0]), 13440]],
    [22050, TABLE.NBK.map((k, b) => (b === 5 ? 0 : k * Math.sqrt(22050 / 48000))), [...TABLE.NB.slice(0, 5).map((b) => b[0]), 9261]],
  ];
  for (const [sr, gains, centres] of cases) {
    const e = new core.Engine(sr, 1);
    for (let b = 0; b < 6; b++) {
      close(e.nbG[b], gains[b], 1e-12, `gain ${sr} band ${b}`);
      // The band-pass's centre, recovered from its coefficients.
      const c = e.nbC.subarray(b * 5, b * 5 + 5);
      const fc = Math.acos(-c[3] / (1 + c[4])) * sr / (2 * Math.PI);
      close(fc, centres[b], 1e-6, `centre ${sr} band ${b}`);
    }
  }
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

test('with strike 0 a hit is silent until the ring starts', () => {
  const e = new core.Engine(48000, 6);
  e.setParam('strike', 0);
  e.noteOn(53, 1);
  const ms = e.v[0].mStart;
  assert.equal(ms, 2400);
  const { L } = render(e, 4800, 300);
  assert.ok(L.subarray(0, ms).every((x) => x === 0));
  assert.ok(L.subarray(ms + 1, ms + 200).some((x) => x !== 0));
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
