// The plug-in's output stage in script, for the page when it makes its own
// sound: the room (its response and a convolution), the compressor, the fixed
// gain and the look-ahead limiter. The plug-in works in single precision
// after the engine; every such step here is rounded with Math.fround, so the
// output follows the plug-in's to within the rounding of the convolution.
//
// Loadable as a classic script, as a Node module, and as part of the audio
// worklet's module. Nothing here allocates once built, except the builders
// (roomResponse, roomConvolver), which run off the audio thread.
//
// Usage: const out = vellumetOutput();
//        const conv = out.roomConvolver(out.roomResponse(0.3, 48000));
//        const chain = new out.Chain(48000, { wet: 0.25, conv: conv });
//        chain.process(left, right);   // 128 samples in place

function vellumetOutput() {
  'use strict';

  const f = Math.fround;
  const QUANTUM = 128;

  // -------------------------------------------------------------------------
  // The room's response
  // -------------------------------------------------------------------------

  // a * b + c rounded once, as the plug-in's fused multiply-add: the product's
  // rounding error is recovered exactly (Dekker's split) and added last.
  function fma(a, b, c) {
    const p = a * b;
    const sa = 134217729 * a, ah = sa - (sa - a), al = a - ah;
    const sb = 134217729 * b, bh = sb - (sb - b), bl = b - bh;
    const e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    const s = p + c, z = s - p;
    const t = (p - (s - z)) + (c - z);
    return s + (t + e);
  }

  // Decay time in seconds: 0.4 at size 0 to 3 at size 1.
  function roomDecayTime(size) {
    return fma(2.6 * size, size, 0.4);
  }

  // 1.2 times the decay time plus 50 ms, in samples.
  function roomLength(size, sr) {
    return Math.floor(fma(roomDecayTime(size), 1.2, 0.05) * sr);
  }

  // Two channels of decaying, darkening noise with twelve early reflections,
  // each of unit energy. One generator, seeded alike every time, feeds both
  // channels in turn, so a response depends on the size and rate alone.
  function roomResponse(size, sr) {
    const t60 = roomDecayTime(size);
    const L = roomLength(size, sr);
    let a = 99;
    const next = () => {
      a = (Math.imul(a, 1664525) + 1013904223) >>> 0;
      return a / 4294967296;
    };
    const twoPi = 2 * Math.PI;
    const out = [new Float32Array(L), new Float32Array(L)];
    for (const y of out) {
      let v = 0;
      for (let j = 0; j < L; j++) {
        const t = j / sr;
        const x = 2 * next() - 1;
        const fc = 600 + 9000 * Math.exp(-2.2 * t / t60);
        const p = Math.exp(-twoPi * fc / sr);
        v = v + (1 - p) * (x - v);
        y[j] = Math.exp(-6.9 * t / t60) * v * (1 - Math.exp(-t / 0.012)) * 0.5;
      }
      for (let k = 0; k < 12; k++) {
        const u1 = next(), u2 = next();
        const d = 0.004 + 0.05 * size * u1 + 0.01 * u2;
        const i = Math.floor(sr * d);
        const u3 = next();
        if (i < L) {
          let g = (0.25 + 0.5 * next()) * Math.exp(-d / 0.04);
          if (u3 < 0.5) g = -g;
          y[i] = f(y[i] + f(g));
        }
      }
      let sum = 0;
      for (let j = 0; j < L; j++) sum += y[j] * y[j];
      if (sum > 0) {
        const scale = 1 / Math.sqrt(sum);
        for (let j = 0; j < L; j++) y[j] = y[j] * scale;
      }
    }
    return out;
  }

  // -------------------------------------------------------------------------
  // Real transforms
  // -------------------------------------------------------------------------

  // A real transform of n points through a complex one of n/2, with its tables
  // and scratch made once. A spectrum is n/2 + 1 bins, real and imaginary
  // parts in two arrays at an offset.
  function makeFft(n) {
    const m = n >> 1;
    let bits = 0;
    while ((1 << bits) < m) bits++;
    const rev = new Uint32Array(m);
    for (let i = 0; i < m; i++) {
      let r = 0;
      for (let b = 0; b < bits; b++) if (i & (1 << b)) r |= 1 << (bits - 1 - b);
      rev[i] = r;
    }
    const cw = new Float64Array(m >> 1 || 1), sw = new Float64Array(m >> 1 || 1);
    for (let k = 0; k < m >> 1; k++) {
      cw[k] = Math.cos(2 * Math.PI * k / m);
      sw[k] = -Math.sin(2 * Math.PI * k / m);
    }
    const wr = new Float64Array(m + 1), wi = new Float64Array(m + 1);
    for (let k = 0; k <= m; k++) {
      wr[k] = Math.cos(2 * Math.PI * k / n);
      wi[k] = -Math.sin(2 * Math.PI * k / n);
    }
    return { n, m, rev, cw, sw, wr, wi, zr: new Float64Array(m), zi: new Float64Array(m) };
  }

  // In place on F.zr, F.zi; the inverse is unscaled.
  function complexFft(F, inverse) {
    const m = F.m, zr = F.zr, zi = F.zi, rev = F.rev, cw = F.cw, sw = F.sw;
    for (let i = 0; i < m; i++) {
      const j = rev[i];
      if (i < j) {
        let t = zr[i]; zr[i] = zr[j]; zr[j] = t;
        t = zi[i]; zi[i] = zi[j]; zi[j] = t;
      }
    }
    const sign = inverse ? -1 : 1;
    for (let size = 2; size <= m; size <<= 1) {
      const half = size >> 1, step = m / size;
      for (let start = 0; start < m; start += size) {
        for (let k = 0, w = 0; k < half; k++, w += step) {
          const c = cw[w], s = sign * sw[w];
          const a = start + k, b = a + half;
          const tr = zr[b] * c - zi[b] * s;
          const ti = zr[b] * s + zi[b] * c;
          zr[b] = zr[a] - tr; zi[b] = zi[a] - ti;
          zr[a] += tr; zi[a] += ti;
        }
      }
    }
  }

  // x (n reals from xo) to bins 0..n/2 of Xr, Xi from o.
  function realFft(F, x, xo, Xr, Xi, o) {
    const m = F.m, zr = F.zr, zi = F.zi, wr = F.wr, wi = F.wi;
    for (let k = 0; k < m; k++) {
      zr[k] = x[xo + 2 * k];
      zi[k] = x[xo + 2 * k + 1];
    }
    complexFft(F, false);
    for (let k = 0; k <= m; k++) {
      const a = k === m ? 0 : k, b = k === 0 ? 0 : m - k;
      const er = 0.5 * (zr[a] + zr[b]), ei = 0.5 * (zi[a] - zi[b]);
      const or = 0.5 * (zi[a] + zi[b]), oi = -0.5 * (zr[a] - zr[b]);
      Xr[o + k] = er + wr[k] * or - wi[k] * oi;
      Xi[o + k] = ei + wr[k] * oi + wi[k] * or;
    }
  }

  // Bins 0..n/2 to n reals, scaled by n/2 (the filters carry the 2/n).
  function inverseRealFft(F, Xr, Xi, y) {
    const m = F.m, zr = F.zr, zi = F.zi, wr = F.wr, wi = F.wi;
    for (let k = 0; k < m; k++) {
      const ar = Xr[k], ai = Xi[k], br = Xr[m - k], bi = Xi[m - k];
      const er = 0.5 * (ar + br), ei = 0.5 * (ai - bi);
      const dr = 0.5 * (ar - br), di = 0.5 * (ai + bi);
      const or = dr * wr[k] + di * wi[k], oi = di * wr[k] - dr * wi[k];
      zr[k] = er - oi;
      zi[k] = ei + or;
    }
    complexFft(F, true);
    for (let k = 0; k < m; k++) {
      y[2 * k] = zr[k];
      y[2 * k + 1] = zi[k];
    }
  }

  // -------------------------------------------------------------------------
  // The room's convolution
  // -------------------------------------------------------------------------

  // Zero latency in quanta of 128, with partitions that grow along the
  // response: its first 1024 samples in partitions of 128 (the head, whose
  // newest input is heard in the same quantum), then up to 16384 in
  // partitions of 1024, the rest in partitions of 8192. A tier's partitions
  // of B samples start at (1 + lead) * B: with lead 0 only the first term of
  // a period's output needs the input just completed, and the other terms
  // are summed over the period's quanta beforehand; with lead 1 every term
  // is known a whole period ahead, so all the work, the inverse transform
  // included, is spread over the period and no quantum carries a large one.
  const HEAD = 1024, HN = 2 * QUANTUM, HB = QUANTUM + 1;
  const TIERS = [
    { B: 1024, lead: 0, from: 1024, to: 16384 },
    { B: 8192, lead: 1, from: 16384, to: Infinity },
  ];

  // All of a convolver's memory, spectra and state, as plain typed arrays, so
  // that it can be built on the page and handed to the worklet as it is.
  function roomConvolver(ir) {
    const L = ir[0].length;
    const hp = Math.max(1, Math.min(HEAD / QUANTUM, Math.ceil(L / QUANTUM)));
    const tiers = TIERS.filter((t) => L > t.from).map((t) => ({
      B: t.B, K: t.B / QUANTUM, lead: t.lead, from: t.from,
      n: Math.ceil((Math.min(L, t.to) - t.from) / t.B), q: 0, tpos: 0,
    }));
    const Fh = makeFft(HN);
    const channels = ir.map((h) => {
      const c = {
        hHr: new Float64Array(hp * HB), hHi: new Float64Array(hp * HB),
        hin: new Float64Array(HN),
        hXr: new Float64Array(hp * HB), hXi: new Float64Array(hp * HB),
        tiers: [],
      };
      const win = new Float64Array(HN);
      for (let i = 0; i < hp; i++) {
        win.fill(0);
        for (let k = 0; k < QUANTUM && i * QUANTUM + k < L; k++) win[k] = h[i * QUANTUM + k];
        realFft(Fh, win, 0, c.hHr, c.hHi, i * HB);
      }
      for (let i = 0; i < hp * HB; i++) {
        c.hHr[i] /= QUANTUM;
        c.hHi[i] /= QUANTUM;
      }
      for (const t of tiers) {
        const bins = t.B + 1, F = makeFft(2 * t.B), w = new Float64Array(2 * t.B);
        const d = {
          Gr: new Float64Array(t.n * bins), Gi: new Float64Array(t.n * bins),
          Xr: new Float64Array(t.n * bins), Xi: new Float64Array(t.n * bins),
          tin: new Float64Array(2 * t.B),
          accR: new Float64Array(bins), accI: new Float64Array(bins),
          tout: new Float64Array(t.B), next: new Float64Array(t.lead > 0 ? t.B : 0),
        };
        for (let i = 0; i < t.n; i++) {
          w.fill(0);
          const from = t.from + i * t.B;
          for (let k = 0; k < t.B && from + k < L; k++) w[k] = h[from + k];
          realFft(F, w, 0, d.Gr, d.Gi, i * bins);
        }
        for (let i = 0; i < t.n * bins; i++) {
          d.Gr[i] /= t.B;
          d.Gi[i] /= t.B;
        }
        c.tiers.push(d);
      }
      return c;
    });
    return { length: L, hp, hpos: 0, tiers, channels };
  }

  // The transforms and scratch a running convolver needs, made once.
  function convolverScratch() {
    const big = TIERS[TIERS.length - 1].B;
    const F = {};
    for (const t of TIERS) F[t.B] = makeFft(2 * t.B);
    return {
      Fh: makeFft(HN), F,
      yr: new Float64Array(big + 1), yi: new Float64Array(big + 1), y: new Float64Array(2 * big),
      sum: new Float64Array(QUANTUM),
    };
  }

  // A convolver's buffers, for postMessage's transfer list.
  function convolverBuffers(conv) {
    const list = [];
    for (const c of conv.channels) {
      for (const k of ['hHr', 'hHi', 'hin', 'hXr', 'hXi']) list.push(c[k].buffer);
      for (const d of c.tiers) for (const k in d) list.push(d[k].buffer);
    }
    return list;
  }

  // acc += the products of ring slots and partitions, partitions i0 to i1 - 1,
  // partition i taken with the input spectrum `back` + i periods old.
  function accumulate(t, d, back, i0, i1) {
    const bins = t.B + 1, n = t.n;
    const accR = d.accR, accI = d.accI, Xr = d.Xr, Xi = d.Xi, Gr = d.Gr, Gi = d.Gi;
    for (let i = i0; i < i1; i++) {
      const xo = ((t.tpos - back - i + 2 * n) % n) * bins, go = i * bins;
      for (let k = 0; k < bins; k++) {
        const ar = Xr[xo + k], ai = Xi[xo + k], br = Gr[go + k], bi = Gi[go + k];
        accR[k] += ar * br - ai * bi;
        accI[k] += ar * bi + ai * br;
      }
    }
  }

  // One quantum of one tier of one channel, added to sum.
  function tierQuantum(t, d, S, x, sum) {
    const B = t.B, K = t.K, q = t.q, F = S.F[B], tout = d.tout, tin = d.tin, y = S.y;
    if (t.lead > 0 && q === 0) {
      // The period just completed, transformed before its samples move on.
      realFft(F, tin, 0, d.Xr, d.Xi, ((t.tpos - 1 + t.n) % t.n) * (B + 1));
      tin.copyWithin(0, B);
    }
    // The tier's output for this period was made before it began.
    for (let k = 0; k < QUANTUM; k++) {
      sum[k] += tout[q * QUANTUM + k];
      tin[B + q * QUANTUM + k] = x[k];
    }
    if (t.lead === 0) {
      // The terms of older input over the period; at its end the newest.
      accumulate(t, d, 0, 1 + Math.floor((t.n - 1) * q / K), 1 + Math.floor((t.n - 1) * (q + 1) / K));
      if (q === K - 1) {
        realFft(F, tin, 0, d.Xr, d.Xi, t.tpos * (B + 1));
        accumulate(t, d, 0, 0, 1);
        inverseRealFft(F, d.accR, d.accI, y);
        for (let k = 0; k < B; k++) tout[k] = y[B + k];
        d.accR.fill(0);
        d.accI.fill(0);
        tin.copyWithin(0, B);
      }
    } else if (q < K - 2) {
      // Every term of the next period's output, over all but the last two
      // quanta; then its inverse transform; then it takes over.
      accumulate(t, d, 1, Math.floor(t.n * q / (K - 2)), Math.floor(t.n * (q + 1) / (K - 2)));
    } else if (q === K - 2) {
      inverseRealFft(F, d.accR, d.accI, y);
      for (let k = 0; k < B; k++) d.next[k] = y[B + k];
      d.accR.fill(0);
      d.accI.fill(0);
    } else {
      tout.set(d.next);
    }
  }

  // One quantum of one channel: x in, out written, rounded once.
  function convolveChannel(conv, c, S, x, out) {
    const hp = conv.hp;
    const hin = c.hin, yr = S.yr, yi = S.yi, y = S.y;

    // Head: the newest two quanta, transformed into this quantum's ring slot.
    hin.copyWithin(0, QUANTUM);
    for (let k = 0; k < QUANTUM; k++) hin[QUANTUM + k] = x[k];
    const hXr = c.hXr, hXi = c.hXi, hHr = c.hHr, hHi = c.hHi;
    realFft(S.Fh, hin, 0, hXr, hXi, conv.hpos * HB);
    yr.fill(0, 0, HB);
    yi.fill(0, 0, HB);
    for (let i = 0; i < hp; i++) {
      const xo = ((conv.hpos - i + hp) % hp) * HB, ho = i * HB;
      for (let k = 0; k < HB; k++) {
        const ar = hXr[xo + k], ai = hXi[xo + k], br = hHr[ho + k], bi = hHi[ho + k];
        yr[k] += ar * br - ai * bi;
        yi[k] += ar * bi + ai * br;
      }
    }
    inverseRealFft(S.Fh, yr, yi, y);
    const sum = S.sum;
    for (let k = 0; k < QUANTUM; k++) sum[k] = y[QUANTUM + k];

    for (let i = 0; i < conv.tiers.length; i++) tierQuantum(conv.tiers[i], c.tiers[i], S, x, sum);
    for (let k = 0; k < QUANTUM; k++) out[k] = sum[k];
  }

  // One quantum of both channels; the outputs are single precision.
  function convolve(conv, S, inL, inR, outL, outR) {
    convolveChannel(conv, conv.channels[0], S, inL, outL);
    convolveChannel(conv, conv.channels[1], S, inR, outR);
    conv.hpos = (conv.hpos + 1) % conv.hp;
    for (let i = 0; i < conv.tiers.length; i++) {
      const t = conv.tiers[i];
      if (++t.q === t.K) {
        t.q = 0;
        t.tpos = (t.tpos + 1) % t.n;
      }
    }
  }

  // Without a response the room hears the dry signal.
  function convolveOrCopy(conv, S, inL, inR, outL, outR) {
    if (conv) {
      convolve(conv, S, inL, inR, outL, outR);
    } else {
      outL.set(inL);
      outR.set(inR);
    }
  }

  // -------------------------------------------------------------------------
  // Single-precision stages
  // -------------------------------------------------------------------------

  // A linear ramp to a target in a fixed number of equal steps, the last of
  // which lands on the target; a new target restarts it from where it is.
  function Ramp(value, steps) {
    this.cur = f(value);
    this.target = this.cur;
    this.steps = steps;
    this.count = 0;
    this.step = 0;
  }
  Ramp.prototype.jump = function (v) {
    this.cur = this.target = f(v);
    this.count = 0;
  };
  Ramp.prototype.to = function (v) {
    v = f(v);
    if (v === this.target) return;
    if (this.steps <= 0) return this.jump(v);
    this.target = v;
    this.count = this.steps;
    this.step = f((v - this.cur) / this.steps);
  };
  Ramp.prototype.next = function () {
    if (this.count <= 0) return this.target;
    if (--this.count > 0) this.cur = f(this.cur + this.step);
    else this.cur = this.target;
    return this.cur;
  };

  // Threshold -6 dB, ratio 8, attack 2 ms, release 200 ms, peak detection;
  // each channel keeps its own envelope.
  function Compressor(sr) {
    const expFactor = -2 * Math.PI * 1000 / sr;
    this.threshold = f(Math.pow(10, f(-6 * f(0.05))));
    this.thresholdInverse = f(1 / this.threshold);
    this.exponent = f(f(1 / 8) - 1);
    this.attack = f(Math.exp(expFactor / 2));
    this.release = f(Math.exp(expFactor / 200));
    this.env = new Float32Array(2);
  }
  Compressor.prototype.process = function (ch, x, n) {
    const env = this.env, th = this.threshold, inv = this.thresholdInverse, ex = this.exponent;
    let y = env[ch];
    for (let i = 0; i < n; i++) {
      const v = x[i];
      const a = f(Math.abs(v));
      const cte = a > y ? this.attack : this.release;
      y = f(a + f(cte * f(y - a)));
      const g = y < th ? 1 : f(Math.pow(f(y * inv), ex));
      x[i] = f(g * v);
    }
    env[ch] = y;
  };

  const CEILING = f(0.8912509);

  function lookaheadFor(sr) {
    return Math.max(1, Math.floor(0.0015 * sr + 0.5));
  }

  // Look-ahead peak limiter: the output is delayed by the look-ahead so that
  // the gain can fall before a peak arrives; the window minimum of the gains
  // needed is averaged into a ramp, and a final clamp holds the ceiling.
  function Limiter(sr) {
    this.lookahead = lookaheadFor(sr);
    const len = this.lookahead + 1;
    this.len = len;
    this.release = f(1 - f(Math.exp(f(-1 / f(f(0.1) * f(sr))))));
    this.delayL = new Float32Array(len);
    this.delayR = new Float32Array(len);
    this.need = new Float32Array(len).fill(1);
    this.mins = new Float32Array(len).fill(1);
    this.pos = 0;
    this.below = 0;
    this.gain = 1;
  }
  Limiter.prototype.process = function (left, right, n) {
    const len = this.len, need = this.need, mins = this.mins, dl = this.delayL, dr = this.delayR;
    const c = CEILING, rel = this.release;
    // Rebuilt every block, so that rounding in the running sum cannot build up.
    let sum = 0;
    for (let k = 0; k < len; k++) sum += mins[k];
    let pos = this.pos, below = this.below, gain = this.gain;
    for (let i = 0; i < n; i++) {
      const l = left[i], r = right[i];
      const peak = Math.max(Math.abs(l), Math.abs(r));
      const needed = peak > c ? f(c / peak) : 1;
      if (need[pos] < 1) below--;
      if (needed < 1) below++;
      need[pos] = needed;
      dl[pos] = l;
      dr[pos] = r;
      let m = 1;
      if (below >= 1) for (let k = 0; k < len; k++) if (need[k] < m) m = need[k];
      sum += f(m - mins[pos]);
      mins[pos] = m;
      const target = f(Math.min(1, sum / len));
      if (target < gain) gain = target;
      else gain = f(gain + f(f(target - gain) * rel));
      if (++pos === len) pos = 0;
      const a = f(dl[pos] * gain), b = f(dr[pos] * gain);
      left[i] = a > c ? c : a < -c ? -c : a;
      right[i] = b > c ? c : b < -c ? -c : b;
    }
    this.pos = pos;
    this.below = below;
    this.gain = gain;
  };

  // -------------------------------------------------------------------------
  // The chain after the engine
  // -------------------------------------------------------------------------

  // Room, compressor, gain and limiter over stereo quanta of 128, in place.
  // opts.wet: the room level; opts.conv: a convolver for the first response,
  // or none to start from the dry signal; opts.offline: start as an offline
  // render does, gains at their targets and the first response installed
  // with no cross-fade. Live, the output fades in over 50 ms and the first
  // response fades in over the dry signal, as in a plug-in just prepared.
  function Chain(sr, opts) {
    const o = opts || {};
    const steps = Math.floor(0.05 * sr);
    this.sr = sr;
    this.dry = new Ramp(0, steps);
    this.wet = new Ramp(0, steps);
    this.fade = new Ramp(1, steps);
    this.wetValue = f(o.wet === undefined ? 0.25 : o.wet);
    this.current = null; // null: the dry signal passes through
    this.previous = null;
    this.fading = false;
    this.pending = null;
    this.retired = null; // a convolver that is no longer heard, for its owner to free
    this.S = convolverScratch();
    this.roomL = new Float32Array(QUANTUM);
    this.roomR = new Float32Array(QUANTUM);
    this.prevL = new Float32Array(QUANTUM);
    this.prevR = new Float32Array(QUANTUM);
    this.compressor = new Compressor(sr);
    this.limiter = new Limiter(sr);
    if (o.offline) {
      this.current = o.conv || null;
      this.dry.jump(f(1 - f(f(0.4) * this.wetValue)));
      this.wet.jump(f(f(0.9) * this.wetValue));
    } else if (o.conv) {
      this.offer(o.conv);
    }
  }

  Chain.prototype.setWet = function (v) {
    this.wetValue = f(v);
  };

  // A new response waits until no cross-fade runs; a newer one replaces it
  // unheard. Returns the one it replaces, if any.
  Chain.prototype.offer = function (conv) {
    const old = this.pending;
    this.pending = conv;
    return old;
  };

  // The room over one quantum: roomL/R hold the convolved copy of left/right.
  Chain.prototype.room = function (left, right) {
    const S = this.S;
    if (!this.fading && this.pending) {
      this.retired = this.previous;
      this.previous = this.current;
      this.current = this.pending;
      this.pending = null;
      this.fading = true;
      this.fade.jump(1);
      this.fade.to(0);
    }
    const rl = this.roomL, rr = this.roomR;
    convolveOrCopy(this.current, S, left, right, rl, rr);
    if (this.fading) {
      const pl = this.prevL, pr = this.prevR;
      convolveOrCopy(this.previous, S, left, right, pl, pr);
      for (let k = 0; k < QUANTUM; k++) {
        const s = this.fade.next(), u = f(f(-s) + 1);
        rl[k] = f(f(rl[k] * u) + f(pl[k] * s));
        rr[k] = f(f(rr[k] * u) + f(pr[k] * s));
      }
      if (this.fade.count <= 0) {
        this.fading = false;
        this.retired = this.previous;
        this.previous = null;
      }
    }
  };

  // One quantum of the engine's output in, the plug-in's output out.
  Chain.prototype.process = function (left, right) {
    const n = QUANTUM;
    this.room(left, right);
    const w = this.wetValue;
    this.dry.to(f(1 - f(f(0.4) * w)));
    this.wet.to(f(f(0.9) * w));
    const rl = this.roomL, rr = this.roomR;
    for (let k = 0; k < n; k++) {
      const d = this.dry.next(), g = this.wet.next();
      left[k] = f(f(d * left[k]) + f(g * rl[k]));
      right[k] = f(f(d * right[k]) + f(g * rr[k]));
    }
    this.compressor.process(0, left, n);
    this.compressor.process(1, right, n);
    const g1 = f(1.44), g2 = f(0.70794576);
    for (let k = 0; k < n; k++) {
      left[k] = f(f(left[k] * g1) * g2);
      right[k] = f(f(right[k] * g1) * g2);
    }
    this.limiter.process(left, right, n);
  };

  return {
    QUANTUM,
    CEILING,
    roomDecayTime,
    roomLength,
    roomResponse,
    roomConvolver,
    convolverScratch,
    convolverBuffers,
    convolve,
    makeFft,
    realFft,
    inverseRealFft,
    lookaheadFor,
    Ramp,
    Compressor,
    Limiter,
    Chain,
  };
}

if (typeof module !== 'undefined' && module.exports) module.exports = vellumetOutput;
