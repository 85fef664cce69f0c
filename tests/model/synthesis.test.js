// The engine's sound checked against closed forms on small hand-made tables:
// one mode at a time, with the strike or the ring silenced, and the exact
// count of random draws that the noise takes.
const test = require('node:test');
const assert = require('node:assert/strict');
const { vellumetCore, render, xorshift, hit, miniTable } = require('./helpers.js');

const SR = 48000;

// Output of a mode started with complex amplitude (a + ib) at t = 0.
const mode = (a, b, rr, w, t) => Math.pow(rr, t) * (a * Math.cos(w * t) - b * Math.sin(w * t));
const handIn = (t, mx) => (t < mx ? 0.5 - 0.5 * Math.cos(Math.PI * t / mx) : 1);

function assertClose(got, want, tol, name) {
  let worst = 0, at = -1;
  for (let i = 0; i < want.length; i++) {
    const d = Math.abs(got[i] - want[i]);
    if (d > worst) { worst = d; at = i; }
  }
  assert.ok(worst <= tol, `${name}: sample ${at} off by ${worst} (${got[at]} vs ${want[at]})`);
}

test('the ring fades in at the hand-over and follows its fitted modes', () => {
  // Five modes, so that modes summed together and one at a time are both seen.
  const open = [[1000, 0.5, 0.1, 0.05], [180, 2, -0.05, 0.02], [2500, 0.1, 0.03, 0], [333, 0.005, 0.2, -0.2],
    [90, 1, 0, 0.07]];
  const damped = [[700, 0.3, 0.02, -0.03]];
  const core = vellumetCore(miniTable({
    barrel: [hit(true, -10, open), hit(false, -10, damped)],
    frame: [hit(true, -10, open), hit(false, -10, damped)],
  }));
  const s6 = Math.SQRT2; // size of the middle drum, -6 semitones
  // [what, note, velocity, params, [mode, weight, time scale] per sounding kind, r, level]
  const cases = [
    ['barrel, natural', 53, 1, {}, [[open, 1, 1]], 1, 1],
    ['barrel, soft', 53, 0.5, {}, [[open, Math.pow(0.5, 1.5), 1]], 1, 1],
    ['barrel, soft on a soft curve', 53, 0.5, { velCurve: 0 }, [[open, 0.125, 1]], 1, 1],
    ['barrel, retuned', 53, 1, { tune: -5, dtune3: 12 }, [[open, 1, 1]], Math.pow(2, 7 / 12), 1],
    ['middle drum', 48, 1, { dpan2: 0 }, [[open, 1, Math.pow(s6, 0.7)]], 1 / s6, Math.pow(10, -1.5 / 20)],
    ['barrel, half muted', 53, 1, { mute: 0.5, ring: 1.5 },
      [[open, 0.5, 1.5 * Math.pow(0.2, 0.25)], [damped, 0.5, 1]], 1, 1],
    ['barrel, black key', 54, 1, { ring: 2 }, [[damped, 1, 1]], 1, 1],
    ['frame drum edge', 41, 1, { mute: 1, ring: 2, dpan1: 0 }, [[damped, 1, 2]], 1, 1],
    ['frame drum centre, mod wheel ignored', 41, 1, { mute: 0.5, ring: 0.5, dpan1: 0 },
      [[open, 0.5, 0.5], [damped, 0.5, 0.5]], 1, 1],
    ['barrel, bent', 53, 1, { bendRange: 7 }, [[open, 1, 1]], 1, 1, 0.5],
  ];
  for (const [name, note, vel, params, kinds, r, level, bend = 0] of cases) {
    const e = new core.Engine(SR, 21);
    e.setParam('strike', 0);
    e.setParam('dpan3', 0);
    for (const [k, x] of Object.entries(params)) e.setParam(k, x);
    e.bend(bend);
    e.noteOn(note, vel);
    const total = 9000, block = 500;
    const { L } = render(e, total, block);
    const ms = Math.floor(0.05 * SR / r + 0.5), mx = Math.max(1, Math.floor(0.02 * SR / r + 0.5));
    const cf = Math.pow(2, bend * (params.bendRange || 2) / 12);
    const out = 2 * 0.7 * 0.7;
    const want = new Float64Array(total);
    for (const [modes, w, ts] of kinds) {
      for (const [f, T, ar, ai] of modes) {
        const rr = Math.exp(-6.9 / (Math.max(T * ts, 0.01) * SR));
        const wr = 2 * Math.PI * f * r / SR * cf;
        const a = ar * w * level, b = ai * w * level;
        for (let t = ms; t < total; t++) {
          want[t] += mode(a, b, rr, wr, t - ms) * handIn(t - ms, mx) * out;
          // A mode whose estimated amplitude ends a block below 1e-6 is off from then on.
          if ((t + 1) % block === 0 && Math.hypot(a, b) * Math.pow(rr, t + 1 - ms) < 1e-6) break;
        }
      }
    }
    assertClose(L, want, 2e-7, name);
  }
});

test('the strike modes sound from the first sample and fade out under the ring', () => {
  const sk = [[300, 0.2, 0.2, -0.1], [120, 100, 0.05, 0.05], [900, 0.0001, 0.3, 0], [450, 0.05, -0.1, 0.1],
    [60, 0.4, 0.01, 0.02], [2000, 1, 0.02, -0.04]];
  const core = vellumetCore(miniTable({ barrel: [hit(true, -10, [], sk), hit(false, -10)] }));
  for (const [note, r, level] of [[53, 1, 1], [48, Math.SQRT1_2, Math.pow(10, -1.5 / 20)]]) {
    const e = new core.Engine(SR, 5);
    e.setParam('strike', 1.5);
    e.setParam('dpan3', 0);
    e.setParam('dpan2', 0);
    e.noteOn(note, 1);
    const total = 6000;
    const { L } = render(e, total, 700);
    const ms = Math.floor(0.05 * SR / r + 0.5), mx = Math.floor(0.02 * SR / r + 0.5);
    const want = new Float64Array(total);
    for (const [f, T, ar, ai] of sk) {
      const rr = Math.exp(-6.9 / (Math.max(T / r, 0.001) * SR));
      const wr = 2 * Math.PI * f * r / SR;
      for (let t = 0; t < Math.min(total, ms + mx); t++) {
        const F = t < ms ? 1 : 0.5 + 0.5 * Math.cos(Math.PI * (t - ms) / mx);
        want[t] += mode(ar * level, ai * level, rr, wr, t) * F * 1.5 * 0.98;
      }
    }
    assertClose(L, want, 2e-7, `note ${note}`);
  }
});

test('the strike noise draws once per band per sample, in whole blocks, for 0.08 s', () => {
  const core = vellumetCore(miniTable());
  // [rate, block]: the noise runs in every block that starts before 0.08 s.
  for (const [sr, block] of [[22050, 512], [48000, 1000], [96000, 4096]]) {
    const e = new core.Engine(sr, 77);
    e.noteOn(53, 1);
    render(e, 20000, block);
    const blocks = Math.ceil(0.08 * sr / block);
    // Two draws choose the hits (one candidate each), then the noise.
    assert.equal(e.seed, xorshift(77, 2 + 6 * blocks * block), `${sr} Hz`);
  }
});

test('the late noise draws only for bands that sound, and ends when all fall silent', () => {
  const silent = [-200, 0.05];
  const lt = [[-60, 0.05], silent, silent, silent, silent, silent];
  const core = vellumetCore(miniTable({ tiny: [hit(true, -10), hit(false, -10, [], [], { lt })] }));
  const e = new core.Engine(SR, 31);
  e.noteOn(61, 1); // black key: the second kind alone
  assert.equal(e.v[0].lOn, true);
  const ms = e.v[0].mStart, mx = e.v[0].mXf;
  const block = 4096;
  render(e, 30 * block, block);
  assert.equal(e.v[0].active, false);
  // The band's level holds through the fade-in, then decays per sample.
  const lD = Math.exp(-1 / (0.05 * SR));
  let lE = Math.pow(10, -60 / 20), late = 0;
  for (let t = 0; ; t++) {
    const level = lE;
    if (t >= mx) lE *= lD;
    if (level < 1e-7) break;
    late++;
  }
  assert.ok(ms + late < 30 * block);
  assert.equal(e.seed, xorshift(31, 2 + 6 * block + late));
});

test('a ring mode drops out once its estimated amplitude falls below 1e-6', () => {
  // 1e-3 falling 60 dB in ln(1000) x 0.1 s / 6.9: after 4806 samples of ring.
  const core = vellumetCore(miniTable({ barrel: [hit(true, -10, [[500, 0.1, 1e-3, 0]]), hit(false, -10)] }));
  const e = new core.Engine(SR, 1);
  e.noteOn(53, 1);
  render(e, 7000, 1000); // 4600 samples of ring
  assert.equal(e.nOsc, 1);
  render(e, 1000, 1000);
  assert.equal(e.nOsc, 0);
  assert.equal(e.v[0].env[0], 0);
  render(e, 1000, 1000);
  assert.equal(e.v[0].active, false);
});

test('among equally quiet voices the first in the pool is stolen', () => {
  const core = vellumetCore(miniTable({ barrel: [hit(true, -10, [[500, 1, 0.1, 0]]), hit(false, -10)] }));
  const e = new core.Engine(SR, 1);
  e.setParam('choke', 0);
  for (let k = 0; k < 16; k++) e.noteOn(53, 1);
  render(e, 64);
  e.noteOn(48, 1);
  assert.deepEqual(e.v.map((v) => v.drum), [2, ...Array(15).fill(3)]);
});

// The strike and late noise of one voice, rendered the plain way: sample by
// sample, band by band, one generator. `kinds` holds per kind [hit, weight,
// late-noise decay factor K].
function plainNoise(table, kinds, sr, seed, total, block) {
  let x = seed;
  const rnd = () => {
    x = (x ^ (x << 13)) >>> 0;
    x = (x ^ (x >>> 17)) >>> 0;
    x = (x ^ (x << 5)) >>> 0;
    return x / 4294967296;
  };
  rnd(); rnd(); // the choice of one hit of each kind
  const bands = table.NB.map(([fb, Q], b) => {
    const om = 2 * Math.PI * Math.min(fb, 0.42 * sr) / sr, al = Math.sin(om) / (2 * Q), a0 = 1 + al;
    return { c0: al / a0, c2: -al / a0, c3: -2 * Math.cos(om) / a0, c4: (1 - al) / a0,
      gain: fb > 0.45 * sr ? 0 : table.NBK[b] * Math.sqrt(sr / 48000), z: [0, 0, 0, 0], lz: [0, 0, 0, 0] };
  });
  const step = (B, z, xin) => {
    const u = B.c0 * xin + z[0];
    z[0] = -B.c3 * u + z[1];
    z[1] = B.c2 * xin - B.c4 * u;
    const u2 = B.c0 * u + z[2];
    z[2] = -B.c3 * u2 + z[3];
    z[3] = B.c2 * u - B.c4 * u2;
    return u2;
  };
  const nDs = Math.exp(-1 / (0.025 * sr));
  // Per band, the envelopes of both kinds.
  const env = [0, 1, 2, 3, 4, 5].map((b) => kinds.map(([h, w]) => {
    const [pk, pt, rise, fd, tl] = h.nb[b];
    const nPk = w * Math.pow(10, pk / 20), nRise = Math.max(1, rise * sr);
    return { nPk, nRise, nT0: pt * sr - nRise, nD: Math.exp(-1 / (fd * sr)), nTl: nPk * Math.pow(10, tl / 20), ne: 0, nTe: 0 };
  }));
  const late = kinds.map(([h, w, K]) => h.lt.map(([db, T]) =>
    ({ lE: db < -150 ? 0 : Math.pow(10, db / 20) * w, lD: Math.exp(-1 / (Math.max(T * K, 0.002) * sr)) })));
  const ms = Math.floor(0.05 * sr + 0.5), mx = Math.floor(0.02 * sr + 0.5);
  const out = new Float64Array(total);
  for (let at = 0; at < total; at += block) {
    const n = Math.min(block, total - at);
    if (at < 0.08 * sr) {
      for (let i = 0; i < n; i++) {
        const t = at + i;
        let sum = 0;
        for (let b = 0; b < 6; b++) {
          const xin = 2 * rnd() - 1;
          let e = 0;
          for (const E of env[b]) {
            if (t < E.nT0) continue;
            if (t < E.nT0 + E.nRise) {
              const a = 0.5 - 0.5 * Math.cos(Math.PI * (t - E.nT0) / E.nRise);
              E.ne = E.nPk * a;
              E.nTe = E.nTl * a;
            } else {
              E.ne *= E.nD;
              E.nTe *= nDs;
            }
            e += E.ne + E.nTe;
          }
          sum += step(bands[b], bands[b].z, xin) * bands[b].gain * e;
        }
        out[at + i] += sum;
      }
    }
    for (let i = Math.max(0, ms - at); i < n; i++) {
      const t = at + i - ms;
      let sum = 0;
      for (let b = 0; b < 6; b++) {
        const e = late[0][b].lE + late[1][b].lE;
        if (t >= mx) for (const L of late) L[b].lE *= L[b].lD;
        if (e < 1e-7) continue;
        sum += step(bands[b], bands[b].lz, 2 * rnd() - 1) * bands[b].gain * e;
      }
      out[at + i] += sum * (t < mx ? 0.5 - 0.5 * Math.cos(Math.PI * t / mx) : 1);
    }
  }
  return { out, seed: x };
}

test('strike and late noise match a plain per-sample rendering', () => {
  const lt = [[-50, 0.1], [-200, 0.05], [-55, 0.3], [-60, 0.06], [-65, 0.2], [-200, 0.05]];
  const nb = [[-20, 0.0007, 0.0007, 0.0014, -20], [-19, 0.0005, 0.0003, 0.001, -27], [-23, 0.0004, 0.0004, 0.001, -45],
    [-32, 0.00025, 0.00025, 0.0017, -28], [-32, 0.003, 0.001, 0.03, -8], [-33, 0.00025, 0.00025, 0.001, -45]];
  // The first kind's rows, shifted, so that both kinds' envelopes overlap.
  const open = hit(true, -10, [], [], { nb: nb.map(([p, t, r, d, l]) => [p - 3, t * 2, r, d * 1.5, l]),
    lt: lt.slice().reverse() });
  const damped = hit(false, -10, [], [], { nb, lt });
  const table = miniTable({ barrel: [open, damped] });
  const core = vellumetCore(table);
  const silentOpen = hit(true, -10, [], [], { nb, lt: lt.map(() => [-200, 1]) });
  // [rate, block, note, mute, kinds]: a black key sounds the second kind only; at
  // mute 0.5 both sound at half weight and the hand shortens the first kind's decays.
  const cases = [
    [48000, 333, 54, 0, [[silentOpen, 0, 1], [damped, 1, 1]]],
    [22050, 4096, 54, 0, [[silentOpen, 0, 1], [damped, 1, 1]]],
    [48000, 1024, 53, 0.5, [[open, 0.5, Math.pow(0.2, 0.25)], [damped, 0.5, 1]]],
  ];
  for (const [sr, block, note, mute, kinds] of cases) {
    const name = `${sr} Hz, note ${note}`;
    const e = new core.Engine(sr, 4242);
    e.setParam('dpan3', 0);
    e.setParam('vol', Math.SQRT1_2);
    e.setParam('mute', mute);
    e.noteOn(note, 1);
    const total = Math.round(0.25 * sr);
    const want = plainNoise(table, kinds, sr, 4242, total, block);
    assertClose(render(e, total, block).L, want.out, 1e-7, name);
    assert.equal(e.seed, want.seed, `${name}: same number of draws`);
  }
});
