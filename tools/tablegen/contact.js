'use strict';
// The contact: a hand (or a cymbal's rim) pushes on the instrument for a
// contact time, with a force that rises from nothing and falls back, rather
// than as an ideal impulse. Once it has let go the skin rings in its free
// modes, each started half a contact later than an impulse would start it;
// while it is on, those modes are still building up from silence. A fit of
// a recording's first samples follows that build-up with a few short, low
// modes that cancel the free modes' sum until the hand lets go: these are
// the contact modes.

const SR = 48000;
const FIT = 480; // the fit follows the first 10 ms
const RIDGE = 1e-3; // re the mean of the normal equations' diagonal

// Complex numbers as [re, im].
const mul = (a, b) => [a[0] * b[0] - a[1] * b[1], a[0] * b[1] + a[1] * b[0]];
const div = (a, b) => {
  const d = b[0] * b[0] + b[1] * b[1];
  return [(a[0] * b[0] + a[1] * b[1]) / d, (a[1] * b[0] - a[0] * b[1]) / d];
};
const cexp = (a) => {
  const m = Math.exp(a[0]);
  return [m * Math.cos(a[1]), m * Math.sin(a[1])];
};

// A mode's pole per second, with the engine's decay (60 dB in T).
const pole = (x) => [-6.9 / Math.max(x.T, 0.001), 2 * Math.PI * x.f];

// The integral over 0..t of e^{qu}: (e^{qt} - 1) / q, its limit t for q near 0.
function expIntegral(q, t) {
  const qt = [q[0] * t, q[1] * t];
  if (Math.hypot(...qt) < 1e-9) return [t, 0];
  const e = cexp(qt);
  return div([e[0] - 1, e[1]], q);
}

// How far a mode of pole s has built up at time t under a raised-cosine
// force of length tau (0 at the start, 1 once the hand has let go): the
// force's integral against e^{-su} up to t over the same up to tau.
function buildUp(s, tau, t) {
  if (t >= tau) return [1, 0];
  const W = (2 * Math.PI) / tau;
  const q0 = [-s[0], -s[1]];
  const part = (u) => {
    const a = expIntegral(q0, u);
    const b = expIntegral([q0[0], q0[1] + W], u);
    const c = expIntegral([q0[0], q0[1] - W], u);
    return [a[0] - 0.5 * (b[0] + c[0]), a[1] - 0.5 * (b[1] + c[1])];
  };
  return div(part(t), part(tau));
}

// Turns a mode's phase from an impulse at 0 to the force's centre, half a
// contact later.
const delayPhase = (f, tau) => -Math.PI * f * tau;

// What the free modes miss while the hand is on: the true output (modes
// building up) less the free modes' sum, per sample of the first n.
function missing(modes, tau, n) {
  const out = new Float64Array(n);
  const end = Math.min(n, Math.ceil(tau * SR));
  for (const x of modes) {
    const s = pole(x);
    for (let t = 0; t < end; t++) {
      const c = buildUp(s, tau, t / SR);
      const free = mul(x.z, cexp([s[0] * (t / SR), s[1] * (t / SR)]));
      out[t] += mul(free, [c[0] - 1, c[1]])[0];
    }
  }
  return out;
}

// Least-squares amplitudes of the contact modes (given f and T) that follow
// `target` over the first samples; the first sample weighs most, so that
// the sum starts from silence.
function fitAmplitudes(basis, target) {
  const n = target.length;
  const cols = [];
  for (const x of basis) {
    const rr = Math.exp(-6.9 / (Math.max(x.T, 0.001) * SR));
    const w = (2 * Math.PI * x.f) / SR;
    const re = new Float64Array(n), im = new Float64Array(n);
    for (let t = 0; t < n; t++) {
      const m = Math.pow(rr, t);
      re[t] = m * Math.cos(w * t); // the real part of the amplitude's term
      im[t] = -m * Math.sin(w * t); // the imaginary part's
    }
    cols.push(re, im);
  }
  const k = cols.length;
  const weight = (t) => (t === 0 ? 1000 : 1);
  const A = Array.from({ length: k }, () => new Float64Array(k + 1));
  for (let i = 0; i < k; i++) {
    for (let j = 0; j < k; j++) {
      let s = 0;
      for (let t = 0; t < n; t++) s += weight(t) * cols[i][t] * cols[j][t];
      A[i][j] = s;
    }
    let s = 0;
    for (let t = 0; t < n; t++) s += weight(t) * cols[i][t] * target[t];
    A[i][k] = s;
  }
  // A little ridge: near-alike contact modes would otherwise cancel each
  // other with amplitudes far above the free modes'.
  const scale = A.reduce((s, r, i) => s + r[i], 0) / k;
  for (let i = 0; i < k; i++) A[i][i] += RIDGE * scale;
  for (let c = 0; c < k; c++) {
    let p = c;
    for (let r = c + 1; r < k; r++) if (Math.abs(A[r][c]) > Math.abs(A[p][c])) p = r;
    [A[c], A[p]] = [A[p], A[c]];
    for (let r = c + 1; r < k; r++) {
      const m = A[r][c] / A[c][c];
      for (let j = c; j <= k; j++) A[r][j] -= m * A[c][j];
    }
  }
  const x = new Float64Array(k);
  for (let i = k - 1; i >= 0; i--) {
    let s = A[i][k];
    for (let j = i + 1; j < k; j++) s -= A[i][j] * x[j];
    x[i] = s / A[i][i];
  }
  return basis.map((_, i) => [x[2 * i], x[2 * i + 1]]);
}

// The contact modes for a strike whose free modes are `modes` (f, T, z at
// the first sample, already delayed), as a fit with the given f and T
// would find them. Their amplitudes are linear in the free modes', so each
// comes as two parts: `z`, from the modes that the level calibration
// scales, and `base`, from the fixed ones it leaves be.
function contactModes(modes, tau, basis) {
  const free = modes.filter((x) => !x.fixed);
  const held = modes.filter((x) => x.fixed);
  const zs = fitAmplitudes(basis, missing(free, tau, FIT));
  const bases = held.length ? fitAmplitudes(basis, missing(held, tau, FIT)) : basis.map(() => [0, 0]);
  return basis.map((b, i) => ({ role: 'contact', f: b.f, T: b.T, z: zs[i], base: bases[i], fixed: false }));
}

module.exports = { buildUp, delayPhase, missing, fitAmplitudes, contactModes, SR, FIT };
