'use strict';
// Bessel functions of the first kind and their zeros: the mode shapes and
// frequencies of an ideal circular membrane.

// J_m(x) from Bessel's integral; the trapezoid rule over one full period is
// exact to rounding once the point count well exceeds x + m.
function besselJ(m, x) {
  const N = Math.max(64, 2 * Math.ceil(Math.abs(x) + m + 40));
  let s = 0;
  for (let k = 0; k < N; k++) {
    const t = (2 * Math.PI * k) / N;
    s += Math.cos(m * t - x * Math.sin(t));
  }
  return s / N;
}

// The zeros of J_m below xmax, in order.
function besselZeros(m, xmax) {
  const zeros = [];
  const step = 0.05;
  let x0 = Math.max(m, 1e-3);
  let y0 = besselJ(m, x0);
  for (let x1 = x0 + step; x1 <= xmax + step; x1 += step) {
    const y1 = besselJ(m, x1);
    if (y0 === 0 || y0 * y1 < 0) {
      let lo = x0, hi = x1, ylo = y0;
      for (let i = 0; i < 60; i++) {
        const mid = 0.5 * (lo + hi);
        const ym = besselJ(m, mid);
        if (ylo * ym <= 0) hi = mid;
        else {
          lo = mid;
          ylo = ym;
        }
      }
      const z = 0.5 * (lo + hi);
      if (z <= xmax) zeros.push(z);
    }
    x0 = x1;
    y0 = y1;
  }
  return zeros;
}

// Every membrane mode (m nodal diameters, n nodal circles) with its zero
// below jmax, lowest first.
function membraneModes(jmax) {
  const modes = [];
  for (let m = 0; ; m++) {
    const zs = besselZeros(m, jmax);
    if (zs.length === 0) break;
    zs.forEach((j, i) => modes.push({ m, n: i + 1, j }));
  }
  return modes.sort((a, b) => a.j - b.j);
}

module.exports = { besselJ, besselZeros, membraneModes };
