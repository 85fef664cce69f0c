// The page's model of the kit: parameters, instruments, note map and sets,
// plus a script engine that renders the same sound as the plug-in's engine,
// sample for sample. It depends on nothing but the table passed to the
// factory, so its text can also be handed to an audio worklet.
//
// Usage: const core = vellumetCore(VELLUMET_TABLE);
//        const e = new core.Engine(48000, 1);
//        e.noteOn(53, 0.8); e.process(left, right, 512);

function vellumetCore(table) {
  'use strict';

  // name: [min, max, default], in the one order shared with the plug-in,
  // its saved state and the page.
  const PARAMS = {
    mute: [0, 1, 0],
    velCurve: [0, 1, 0.5],
    tune: [-12, 12, 0],
    bendRange: [0, 12, 2],
    ring: [0.25, 2, 1],
    choke: [0, 1, 1],
    vary: [0, 1, 0.5],
    strike: [0, 2, 1],
    pan: [-1, 1, 0],
    dpan0: [-1, 1, 0],
    dpan1: [-1, 1, -0.17],
    dpan2: [-1, 1, -0.45],
    dpan3: [-1, 1, 0.46],
    dpan4: [-1, 1, 0.1],
    dpan5: [-1, 1, 0.17],
    dpan6: [-1, 1, -0.13],
    dtune0: [-12, 12, 0],
    dtune1: [-12, 12, 0],
    dtune2: [-12, 12, 0],
    dtune3: [-12, 12, 0],
    dtune4: [-12, 12, 0],
    dtune5: [-12, 12, 0],
    dtune6: [-12, 12, 0],
    vol: [0, 1, 0.7],
    wet: [0, 1, 0.25],
    size: [0, 1, 0.3],
  };
  const PARAM_KEYS = Object.keys(PARAMS);
  const NP = PARAM_KEYS.length;
  const PARAM_INDEX = Object.create(null);
  PARAM_KEYS.forEach((k, i) => { PARAM_INDEX[k] = i; });
  const P_MUTE = 0, P_VELCURVE = 1, P_TUNE = 2, P_BENDRANGE = 3, P_RING = 4,
    P_CHOKE = 5, P_VARY = 6, P_STRIKE = 7, P_PAN = 8, P_DPAN0 = 9,
    P_DTUNE0 = 16, P_VOL = 23;

  const SET_NAMES = ['barrel', 'tiny', 'frame', 'cymbal'];
  // Whether the second kind is the player's hand left on the instrument,
  // and the names of the two kinds for the display.
  const KIND = {
    barrel: { hand: true, a: 'open', b: 'damped' },
    tiny: { hand: true, a: 'open', b: 'damped' },
    frame: { hand: false, a: 'centre', b: 'edge' },
    cymbal: { hand: true, a: 'ringing', b: 'crunched' },
  };

  const DRUM_LO = [36, 41, 48, 53, 60, 65, 72];
  const TOP_NOTE = 76;
  const DRUMS = [
    { oct: 1, name: 'Low drum', set: 'frame', st: -7, trim: -2, pitch: -26, metal: false },
    { oct: 2, name: 'Frame drum', set: 'frame', st: 0, trim: 0, pitch: -19, metal: false },
    { oct: 3, name: 'Middle drum', set: 'barrel', st: -6, trim: -1.5, pitch: -6, metal: false },
    { oct: 4, name: 'Barrel drum', set: 'barrel', st: 0, trim: 0, pitch: 0, metal: false },
    { oct: 5, name: 'Tiny drum', set: 'tiny', st: 0, trim: 0, pitch: 7.4, metal: false },
    { oct: 6, name: 'Very small drum', set: 'tiny', st: 5, trim: -2, pitch: 12.4, metal: false },
    { oct: 7, name: 'Finger cymbals', set: 'cymbal', st: 0, trim: 0, pitch: 24, metal: true },
  ];
  DRUMS.forEach((D, i) => {
    D.lo = DRUM_LO[i];
    D.hi = i + 1 < DRUM_LO.length ? DRUM_LO[i + 1] - 1 : TOP_NOTE;
  });
  const NDRUMS = DRUMS.length;
  const DRUM_SET = DRUMS.map((D) => SET_NAMES.indexOf(D.set));

  const NV = 16;
  const VIZ_SIZE = 8;
  const MAXB = 4096;
  const NSLOT = 128; // 2 kinds x 64 modes
  const NBANDS = 6;

  function clamp(x, a, b) {
    return x < a ? a : x > b ? b : x;
  }

  function drumFor(n) {
    if (!(n >= DRUM_LO[0] && n <= TOP_NOTE)) return -1;
    for (let i = NDRUMS - 1; i >= 1; i--) if (DRUMS[i].lo <= n) return i;
    return 0;
  }

  const SETS = {};
  const SET_LIST = SET_NAMES.map((name, index) => {
    const hits = table.sets[name].hits;
    const open = [], damp = [];
    const ro = [1e9, -1e9], rd = [1e9, -1e9];
    hits.forEach((hit, i) => {
      const list = hit.open ? open : damp;
      const range = hit.open ? ro : rd;
      list.push(i);
      if (hit.db < range[0]) range[0] = hit.db;
      if (hit.db > range[1]) range[1] = hit.db;
    });
    const rec = { name, index, hits, open, damp, ro, rd, kind: KIND[name] };
    SETS[name] = rec;
    return rec;
  });

  const TS = table.TS, XF = table.XF;
  const TWO_PI = 2 * Math.PI;
  const U32 = 4294967296;

  function Voice() {
    this.active = false;
    this.age = 0;
    this.drum = 3;
    this.H = null;
    this.h = new Int32Array([-1, -1]);
    this.w = new Float64Array(2);
    // ring, slot j * 64 + i
    this.c = new Float64Array(NSLOT);
    this.r2 = new Float64Array(NSLOT);
    this.wB = new Float64Array(NSLOT);
    this.rr = new Float64Array(NSLOT);
    this.y1 = new Float64Array(NSLOT);
    this.y2 = new Float64Array(NSLOT);
    this.env = new Float64Array(NSLOT);
    this.rb = new Float64Array(NSLOT);
    this.n = 0;
    this.mStart = 0;
    this.mXf = 1;
    this.g = 1;
    this.gT = 1;
    this.gk = 0;
    this.peak = 0;
    this.cf = 1;
    // strike modes and noise
    this.ec = new Float64Array(NSLOT);
    this.er2 = new Float64Array(NSLOT);
    this.ewB = new Float64Array(NSLOT);
    this.err = new Float64Array(NSLOT);
    this.ey1 = new Float64Array(NSLOT);
    this.ey2 = new Float64Array(NSLOT);
    this.eOn = new Uint8Array(NSLOT);
    this.nz = new Float64Array(4 * NBANDS);
    this.ne = new Float64Array(2 * NBANDS);
    this.nTl = new Float64Array(2 * NBANDS);
    this.nTe = new Float64Array(2 * NBANDS);
    this.nPk = new Float64Array(2 * NBANDS);
    this.nT0 = new Float64Array(2 * NBANDS);
    this.nRise = new Float64Array(2 * NBANDS);
    this.nD = new Float64Array(2 * NBANDS);
    // late noise
    this.lz = new Float64Array(4 * NBANDS);
    this.lE = new Float64Array(2 * NBANDS);
    this.lD = new Float64Array(2 * NBANDS);
    this.lOn = false;
  }

  function Engine(sr, seed) {
    this.p = new Float64Array(NP);
    for (let i = 0; i < NP; i++) this.p[i] = PARAMS[PARAM_KEYS[i]][2];
    this.load = 0;
    this.nAct = 0;
    this.nOsc = 0;
    this.lastNote = -1;
    this.lastHit = -1;
    this.lastDrum = 3;
    this.sr = sr > 0 ? +sr : 48000;
    this.seed = (seed >>> 0) || 12345;
    this.v = [];
    for (let i = 0; i < NV; i++) this.v.push(new Voice());
    this.last = SET_LIST.map(() => [-1, -1]);
    this.bendV = 0;
    this.buf = new Float64Array(MAXB);
    this.GL = new Float64Array(NDRUMS);
    this.GR = new Float64Array(NDRUMS);
    // Per-block scratch: the voice's gain per sample, a fade shape, the
    // choice's candidates, the live mode slots, the noise draws and sums.
    this.gain = new Float64Array(MAXB);
    this.fade = new Float64Array(MAXB);
    this.cand = new Int32Array(64);
    this.slots = new Int32Array(NSLOT);
    this.draws = new Float64Array(MAXB * NBANDS);
    this.sums = new Float64Array(MAXB);

    // Band filters and gains for this rate, shared by all voices.
    const rate = this.sr;
    this.nDs = Math.exp(-1 / (0.025 * rate));
    this.nbC = new Float64Array(5 * NBANDS);
    this.nbG = new Float64Array(NBANDS);
    for (let b = 0; b < NBANDS; b++) {
      const fb = table.NB[b][0], Q = table.NB[b][1];
      const fc = Math.min(fb, 0.42 * rate);
      const om = TWO_PI * fc / rate;
      const alpha = Math.sin(om) / (2 * Q);
      const a0 = 1 + alpha;
      this.nbC[b * 5] = alpha / a0;
      this.nbC[b * 5 + 1] = 0;
      this.nbC[b * 5 + 2] = -alpha / a0;
      this.nbC[b * 5 + 3] = -2 * Math.cos(om) / a0;
      this.nbC[b * 5 + 4] = (1 - alpha) / a0;
      // A band whose centre lies near or past Nyquist would only add aliasing.
      this.nbG[b] = fb > 0.45 * rate ? 0 : table.NBK[b] * Math.sqrt(rate / 48000);
    }
  }

  Engine.prototype.setParam = function (key, value) {
    const i = PARAM_INDEX[key];
    if (i === undefined) return;
    const x = +value;
    if (x !== x) return;
    const row = PARAMS[key];
    this.p[i] = clamp(x, row[0], row[1]);
  };

  Engine.prototype.bend = function (value) {
    this.bendV = clamp(+value, -1, 1);
  };

  Engine.prototype.bendFactor = function () {
    return Math.pow(2, this.bendV * this.p[P_BENDRANGE] / 12);
  };

  Engine.prototype.noteOff = function () {};
  Engine.prototype.sustain = function () {};

  Engine.prototype.panic = function () {
    for (let i = 0; i < NV; i++) this.v[i].active = false;
  };

  Engine.prototype.getViz = function (out) {
    if (!out) out = new Array(VIZ_SIZE);
    out[0] = this.nAct;
    out[1] = this.nOsc;
    out[2] = this.lastNote;
    out[3] = this.load;
    out[4] = this.lastHit;
    out[5] = this.p[P_MUTE];
    out[6] = this.lastDrum;
    out[7] = 0;
    return out;
  };

  // 32-bit xorshift; the one source for hit choice, strike and late noise.
  Engine.prototype.rnd = function () {
    let x = this.seed;
    x = (x ^ (x << 13)) >>> 0;
    x = (x ^ (x >>> 17)) >>> 0;
    x = (x ^ (x << 5)) >>> 0;
    this.seed = x;
    return x / U32;
  };

  // A fitted hit near the target level, never the last one of this set and
  // kind unless nothing else lies within reach.
  Engine.prototype.choose = function (si, list, target, kind) {
    const hits = SET_LIST[si].hits;
    const cnt = list.length;
    if (cnt === 0) {
      this.last[si][kind] = -1;
      return -1;
    }
    const reach = 1 + 4 * this.p[P_VARY];
    let best = list[0];
    let bd = Math.abs(hits[best].db - target);
    for (let k = 1; k < cnt; k++) {
      const d = Math.abs(hits[list[k]].db - target);
      if (d < bd) {
        bd = d;
        best = list[k];
      }
    }
    const prev = this.last[si][kind];
    const cand = this.cand;
    let count = 0;
    for (let k = 0; k < cnt; k++) {
      const idx = list[k];
      if (Math.abs(hits[idx].db - target) <= bd + reach && (idx !== prev || cnt === 1)) cand[count++] = idx;
    }
    const res = count > 0 ? cand[Math.floor(this.rnd() * count) % count] : best;
    this.last[si][kind] = res;
    return res;
  };

  // First free voice, else the quietest and oldest one is stolen.
  Engine.prototype.pickVoice = function () {
    const vs = this.v;
    for (let i = 0; i < NV; i++) if (!vs[i].active) return vs[i];
    let best = vs[0];
    let bs = best.g * best.peak * Math.exp(-best.age / this.sr);
    for (let i = 1; i < NV; i++) {
      const v = vs[i];
      const s = v.g * v.peak * Math.exp(-v.age / this.sr);
      if (s < bs) {
        bs = s;
        best = v;
      }
    }
    return best;
  };

  Engine.prototype.noteOn = function (note, velocity, forced) {
    const d = drumFor(note);
    if (d < 0) return;
    const p = this.p, sr = this.sr;
    const pc = note % 12;
    const black = pc === 1 || pc === 3 || pc === 6 || pc === 8 || pc === 10;
    let m = black ? 1 : p[P_MUTE];
    const D = DRUMS[d];
    const si = DRUM_SET[d];
    const S = SET_LIST[si];
    const hits = S.hits;

    // The hand stops what still rings on this instrument.
    let keep = 1 - p[P_CHOKE] * (0.4 + 0.6 * m);
    let kt = 0.01;
    if (D.metal) {
      keep = Math.min(keep, 1 - m);
      kt = 0.004;
    }
    const gkChoke = 1 - Math.exp(-1 / (kt * sr));
    for (let i = 0; i < NV; i++) {
      const u = this.v[i];
      if (u.active && u.drum === d) {
        u.gT *= keep;
        u.gk = gkChoke;
      }
    }

    const v = this.pickVoice();

    let vel = +velocity;
    if (!(vel >= 0.01)) vel = 0.01;
    else if (vel > 1) vel = 1;
    const vc = Math.pow(vel, Math.pow(2, (0.5 - p[P_VELCURVE]) * 2));
    const down = 20 * Math.log10(vc) * 1.5;

    let hO = this.choose(si, S.open, S.ro[1] + down, 0);
    let hD = this.choose(si, S.damp, S.rd[1] + down, 1);
    let gO = hO >= 0 ? Math.pow(10, clamp(S.ro[1] + down - hits[hO].db, -40, 3) / 20) : 0;
    let gD = hD >= 0 ? Math.pow(10, clamp(S.rd[1] + down - hits[hD].db, -40, 3) / 20) : 0;

    // A forced hit (for tests and level measurement) is heard as fitted.
    let isForced = false;
    if (Number.isInteger(forced) && forced >= 0 && forced < hits.length) {
      isForced = true;
      if (hits[forced].open) {
        hO = forced;
        gO = 1;
        m = 0;
      } else {
        hD = forced;
        gD = 1;
        m = 1;
      }
    }

    const s = Math.pow(2, -D.st / 12);
    const r = Math.pow(2, (p[P_TUNE] + p[P_DTUNE0 + d]) / 12) / s;
    const level = Math.pow(10, D.trim / 20);
    const wO = (1 - m) * gO * level;
    const wD = m * gD * level;

    v.h[0] = hO;
    v.h[1] = hD;
    v.w[0] = wO;
    v.w[1] = wD;
    v.drum = d;
    v.H = hits;
    v.mStart = Math.floor(TS * sr / r + 0.5);
    v.mXf = Math.max(1, Math.floor(XF * sr / r + 0.5));
    v.n = 0;
    const cf = this.bendFactor();
    v.cf = cf;

    const hand = S.kind.hand;
    let tsO, tsD;
    if (isForced) {
      tsO = 1;
      tsD = 1;
    } else if (hand) {
      tsO = p[P_RING] * Math.pow(0.2, m * m) * Math.pow(s, 0.7);
      tsD = Math.pow(s, 0.5);
    } else {
      tsO = p[P_RING] * Math.pow(s, 0.7);
      tsD = p[P_RING] * Math.pow(s, 0.5);
    }
    this.setRing(v, 0, hO >= 0 ? hits[hO] : null, wO, tsO, r, cf);
    this.setRing(v, 1, hD >= 0 ? hits[hD] : null, wD, tsD, r, cf);
    this.setLate(v, hand, m, r);
    this.setStrike(v, r, cf);

    let peak = 0;
    for (let o = 0; o < NSLOT; o++) peak += v.env[o];
    v.peak = peak + wO + wD;
    v.g = 1;
    v.gT = 1;
    v.gk = 0;
    v.age = 0;
    v.active = true;

    this.lastNote = note;
    this.lastHit = m < 0.5 ? hO : hD;
    this.lastDrum = d;
  };

  Engine.prototype.setRing = function (v, j, hit, w, ts, r, cf) {
    const sr = this.sr;
    const cnt = hit ? hit.f.length : 0;
    for (let i = 0; i < 64; i++) {
      const o = j * 64 + i;
      if (i >= cnt || w < 1e-6) {
        v.env[o] = 0;
        continue;
      }
      const wb = TWO_PI * hit.f[i] * r / sr;
      // Modes near Nyquist after tuning would alias.
      if (1.2 * wb >= 0.9 * Math.PI) {
        v.env[o] = 0;
        continue;
      }
      const T = Math.max(hit.T[i] * ts, 0.01);
      const rr = Math.exp(-6.9 / (T * sr));
      const a = hit.ar[i] * w, b = hit.ai[i] * w;
      const wr = wb * cf;
      v.wB[o] = wb;
      v.rr[o] = rr;
      v.c[o] = 2 * rr * Math.cos(wr);
      v.r2[o] = rr * rr;
      v.y1[o] = a;
      v.y2[o] = (a * Math.cos(wr) + b * Math.sin(wr)) / rr;
      v.env[o] = Math.sqrt(a * a + b * b);
      v.rb[o] = Math.pow(rr, 128);
    }
  };

  Engine.prototype.setLate = function (v, hand, m, r) {
    const sr = this.sr;
    v.lOn = false;
    for (let j = 0; j < 2; j++) {
      const hi = v.h[j];
      const hit = hi >= 0 ? v.H[hi] : null;
      const w = v.w[j];
      for (let b = 0; b < NBANDS; b++) {
        const q = j * NBANDS + b;
        if (!hit || !hit.lt || w < 1e-6) {
          v.lE[q] = 0;
          continue;
        }
        const row = hit.lt[b];
        if (row[0] < -150) {
          v.lE[q] = 0;
          continue;
        }
        v.lE[q] = Math.pow(10, row[0] / 20) * w;
        const K = j === 0 && hand ? Math.pow(0.2, m * m) : 1;
        v.lD[q] = Math.exp(-1 / (Math.max(row[1] / r * K, 0.002) * sr));
        v.lOn = true;
      }
    }
    v.lz.fill(0);
  };

  Engine.prototype.setStrike = function (v, r, cf) {
    const sr = this.sr;
    for (let j = 0; j < 2; j++) {
      const hi = v.h[j];
      const hit = hi >= 0 ? v.H[hi] : null;
      const w = v.w[j];
      const sk = hit ? hit.sk : null;
      const cnt = sk && sk.f ? sk.f.length : 0;
      for (let i = 0; i < 64; i++) {
        const q = j * 64 + i;
        if (i >= cnt || w < 1e-6) {
          v.eOn[q] = 0;
          continue;
        }
        const wb = TWO_PI * sk.f[i] * r / sr;
        if (wb >= 0.95 * Math.PI) {
          v.eOn[q] = 0;
          continue;
        }
        const rr = Math.exp(-6.9 / (Math.max(sk.T[i] / r, 0.001) * sr));
        const a = sk.ar[i] * w, b = sk.ai[i] * w;
        const wr = wb * cf;
        v.ewB[q] = wb;
        v.err[q] = rr;
        v.ec[q] = 2 * rr * Math.cos(wr);
        v.er2[q] = rr * rr;
        v.ey1[q] = a;
        v.ey2[q] = (a * Math.cos(wr) + b * Math.sin(wr)) / rr;
        v.eOn[q] = 1;
      }
      for (let b = 0; b < NBANDS; b++) {
        const q = j * NBANDS + b;
        // With no hit at all the band stays silent.
        const row = hit ? hit.nb[b] : [0, 0, 0, 1, 0];
        const pk = !hit || w < 1e-6 ? 0 : w * Math.pow(10, row[0] / 20);
        v.nPk[q] = pk;
        v.nRise[q] = Math.max(1, row[2] * sr);
        v.nT0[q] = row[1] * sr - v.nRise[q];
        v.nD[q] = Math.exp(-1 / (row[3] * sr));
        v.nTl[q] = pk * Math.pow(10, row[4] / 20);
        v.ne[q] = 0;
        v.nTe[q] = 0;
      }
    }
    v.nz.fill(0);
  };

  // Adds the strike (modes fading out under the ring, and band noise for the
  // first 0.08 s) to buf; returns whether the strike still sounds.
  Engine.prototype.strikeBlock = function (v, n, sp) {
    const done = v.n, ms = v.mStart, mx = v.mXf;
    const buf = this.buf, G = this.gain;
    const noiseEnd = 0.08 * this.sr;

    if (done < ms + mx) {
      const F = this.fade, list = this.slots;
      for (let i = 0; i < n; i++) {
        const t = done + i;
        F[i] = t < ms ? 1 : t < ms + mx ? 0.5 + 0.5 * Math.cos(Math.PI * (t - ms) / mx) : 0;
      }
      const ec = v.ec, er2 = v.er2, ey1 = v.ey1, ey2 = v.ey2, eOn = v.eOn;
      let cnt = 0;
      for (let q = 0; q < NSLOT; q++) if (eOn[q]) list[cnt++] = q;
      // Four modes at a time, each sample's additions still in slot order.
      let k = 0;
      for (; k + 4 <= cnt; k += 4) {
        const oa = list[k], ob = list[k + 1], oc = list[k + 2], od = list[k + 3];
        const ca = ec[oa], cb = ec[ob], cc = ec[oc], cd = ec[od];
        const ra = er2[oa], rb = er2[ob], rc = er2[oc], rd = er2[od];
        let a1 = ey1[oa], a2 = ey2[oa], b1 = ey1[ob], b2 = ey2[ob];
        let c1 = ey1[oc], c2 = ey2[oc], d1 = ey1[od], d2 = ey2[od];
        for (let i = 0; i < n; i++) {
          const f = F[i], g = G[i];
          let s = buf[i];
          s += a1 * f * g * sp;
          s += b1 * f * g * sp;
          s += c1 * f * g * sp;
          s += d1 * f * g * sp;
          buf[i] = s;
          const ya = ca * a1 - ra * a2;
          a2 = a1;
          a1 = ya;
          const yb = cb * b1 - rb * b2;
          b2 = b1;
          b1 = yb;
          const yc = cc * c1 - rc * c2;
          c2 = c1;
          c1 = yc;
          const yd = cd * d1 - rd * d2;
          d2 = d1;
          d1 = yd;
        }
        ey1[oa] = a1; ey2[oa] = a2;
        ey1[ob] = b1; ey2[ob] = b2;
        ey1[oc] = c1; ey2[oc] = c2;
        ey1[od] = d1; ey2[od] = d2;
      }
      for (; k < cnt; k++) {
        const q = list[k];
        const c = ec[q], r2 = er2[q];
        let y1 = ey1[q], y2 = ey2[q];
        for (let i = 0; i < n; i++) {
          buf[i] += y1 * F[i] * G[i] * sp;
          const y = c * y1 - r2 * y2;
          y2 = y1;
          y1 = y;
        }
        ey1[q] = y1;
        ey2[q] = y2;
      }
    }

    if (done < noiseEnd) {
      // One draw per band per sample, sounding or not, so that overlapping
      // bands never add up in phase. The block's draws are taken first, in
      // sample-then-band order; each band then runs on its own, and the
      // per-sample sums still add the bands in order.
      const X = this.draws, S = this.sums;
      let x = this.seed;
      for (let j = 0, m = n * NBANDS; j < m; j++) {
        x = (x ^ (x << 13)) >>> 0;
        x = (x ^ (x >>> 17)) >>> 0;
        x = (x ^ (x << 5)) >>> 0;
        X[j] = 2 * (x / U32) - 1;
      }
      this.seed = x;
      S.fill(0, 0, n);
      const C = this.nbC, NG = this.nbG, nDs = this.nDs;
      const z = v.nz, nPk = v.nPk, nT0 = v.nT0, nRise = v.nRise, nD = v.nD;
      const ne = v.ne, nTl = v.nTl, nTe = v.nTe;
      for (let b = 0; b < NBANDS; b++) {
        const c0 = C[b * 5], c2 = C[b * 5 + 2], c3 = C[b * 5 + 3], c4 = C[b * 5 + 4];
        const gain = NG[b];
        const zb = b * 4;
        let z0 = z[zb], z1 = z[zb + 1], z2 = z[zb + 2], z3 = z[zb + 3];
        const q0 = b, q1 = NBANDS + b;
        const pk0 = nPk[q0], t00 = nT0[q0], rs0 = nRise[q0], end0 = t00 + rs0, d0 = nD[q0], tl0 = nTl[q0];
        const pk1 = nPk[q1], t01 = nT0[q1], rs1 = nRise[q1], end1 = t01 + rs1, d1 = nD[q1], tl1 = nTl[q1];
        let ne0 = ne[q0], te0 = nTe[q0], ne1 = ne[q1], te1 = nTe[q1];
        for (let i = 0; i < n; i++) {
          const t = done + i;
          let e = 0;
          if (pk0 !== 0 && t >= t00) {
            if (t < end0) {
              const a = 0.5 - 0.5 * Math.cos(Math.PI * (t - t00) / rs0);
              ne0 = pk0 * a;
              te0 = tl0 * a;
            } else {
              ne0 *= d0;
              te0 *= nDs;
            }
            e += ne0 + te0;
          }
          if (pk1 !== 0 && t >= t01) {
            if (t < end1) {
              const a = 0.5 - 0.5 * Math.cos(Math.PI * (t - t01) / rs1);
              ne1 = pk1 * a;
              te1 = tl1 * a;
            } else {
              ne1 *= d1;
              te1 *= nDs;
            }
            e += ne1 + te1;
          }
          const xin = X[i * NBANDS + b];
          const u = c0 * xin + z0;
          z0 = -c3 * u + z1;
          z1 = c2 * xin - c4 * u;
          const u2 = c0 * u + z2;
          z2 = -c3 * u2 + z3;
          z3 = c2 * u - c4 * u2;
          S[i] += u2 * gain * e;
        }
        z[zb] = z0; z[zb + 1] = z1; z[zb + 2] = z2; z[zb + 3] = z3;
        ne[q0] = ne0; nTe[q0] = te0; ne[q1] = ne1; nTe[q1] = te1;
      }
      for (let i = 0; i < n; i++) buf[i] += S[i] * G[i] * sp;
    }

    return done < ms + mx || done < noiseEnd;
  };

  // Adds the late noise (fading in with the ring, then decaying per band) to
  // buf; returns whether it still sounds.
  Engine.prototype.lateNoise = function (v, n) {
    const done = v.n, ms = v.mStart, mx = v.mXf;
    if (done + n <= ms) return true;
    const first = Math.max(0, ms - done);
    const buf = this.buf, G = this.gain;
    const C = this.nbC, NG = this.nbG;
    const z = v.lz, lE = v.lE, lD = v.lD;
    let audible = false;
    let x = this.seed;
    for (let i = first; i < n; i++) {
      const t = done + i - ms;
      const F = t < mx ? 0.5 - 0.5 * Math.cos(Math.PI * t / mx) : 1;
      let sum = 0;
      for (let b = 0; b < NBANDS; b++) {
        const q1 = NBANDS + b;
        const e = lE[b] + lE[q1];
        if (t >= mx) {
          if (lE[b] !== 0) lE[b] *= lD[b];
          if (lE[q1] !== 0) lE[q1] *= lD[q1];
        }
        // A silent band costs neither a draw nor a filter step.
        if (e < 1e-7) continue;
        x = (x ^ (x << 13)) >>> 0;
        x = (x ^ (x >>> 17)) >>> 0;
        x = (x ^ (x << 5)) >>> 0;
        const xin = 2 * (x / U32) - 1;
        const c0 = C[b * 5], c2 = C[b * 5 + 2], c3 = C[b * 5 + 3], c4 = C[b * 5 + 4];
        const zb = b * 4;
        const u = c0 * xin + z[zb];
        z[zb] = -c3 * u + z[zb + 1];
        z[zb + 1] = c2 * xin - c4 * u;
        const u2 = c0 * u + z[zb + 2];
        z[zb + 2] = -c3 * u2 + z[zb + 3];
        z[zb + 3] = c2 * u - c4 * u2;
        sum += u2 * NG[b] * e;
        audible = true;
      }
      buf[i] += sum * F * G[i];
    }
    this.seed = x;
    if (!audible) {
      v.lOn = false;
      return false;
    }
    return true;
  };

  // Adds the ring, fading in over the hand-over, to buf; returns how many of
  // its modes are still live. Modes are summed four at a time, each sample's
  // additions still in slot order, so the result is that of one mode at a time.
  Engine.prototype.ringBlock = function (v, n) {
    const done = v.n, ms = v.mStart, mx = v.mXf;
    const buf = this.buf, G = this.gain, F = this.fade, list = this.slots;
    const first = Math.max(0, ms - done);
    const fadeEnd = Math.min(n, Math.max(first, ms + mx - done));
    for (let i = first; i < fadeEnd; i++) {
      const t = done + i - ms;
      F[i] = 0.5 - 0.5 * Math.cos(Math.PI * t / mx);
    }
    const C = v.c, R2 = v.r2, Y1 = v.y1, Y2 = v.y2, env = v.env, rb = v.rb;
    let cnt = 0;
    for (let o = 0; o < NSLOT; o++) if (env[o] !== 0) list[cnt++] = o;

    // The fade-in, one mode at a time.
    if (fadeEnd > first) {
      for (let k = 0; k < cnt; k++) {
        const o = list[k];
        const c = C[o], r2 = R2[o];
        let y1 = Y1[o], y2 = Y2[o];
        for (let i = first; i < fadeEnd; i++) {
          buf[i] += y1 * F[i] * G[i];
          const y = c * y1 - r2 * y2;
          y2 = y1;
          y1 = y;
        }
        Y1[o] = y1;
        Y2[o] = y2;
      }
    }

    // The full ring.
    let k = 0;
    for (; k + 4 <= cnt; k += 4) {
      const oa = list[k], ob = list[k + 1], oc = list[k + 2], od = list[k + 3];
      const ca = C[oa], cb = C[ob], cc = C[oc], cd = C[od];
      const ra = R2[oa], rb2 = R2[ob], rc = R2[oc], rd = R2[od];
      let a1 = Y1[oa], a2 = Y2[oa], b1 = Y1[ob], b2 = Y2[ob];
      let c1 = Y1[oc], c2 = Y2[oc], d1 = Y1[od], d2 = Y2[od];
      for (let i = fadeEnd; i < n; i++) {
        const g = G[i];
        let s = buf[i];
        s += a1 * g;
        s += b1 * g;
        s += c1 * g;
        s += d1 * g;
        buf[i] = s;
        const ya = ca * a1 - ra * a2;
        a2 = a1;
        a1 = ya;
        const yb = cb * b1 - rb2 * b2;
        b2 = b1;
        b1 = yb;
        const yc = cc * c1 - rc * c2;
        c2 = c1;
        c1 = yc;
        const yd = cd * d1 - rd * d2;
        d2 = d1;
        d1 = yd;
      }
      Y1[oa] = a1; Y2[oa] = a2;
      Y1[ob] = b1; Y2[ob] = b2;
      Y1[oc] = c1; Y2[oc] = c2;
      Y1[od] = d1; Y2[od] = d2;
    }
    for (; k < cnt; k++) {
      const o = list[k];
      const c = C[o], r2 = R2[o];
      let y1 = Y1[o], y2 = Y2[o];
      for (let i = fadeEnd; i < n; i++) {
        buf[i] += y1 * G[i];
        const y = c * y1 - r2 * y2;
        y2 = y1;
        y1 = y;
      }
      Y1[o] = y1;
      Y2[o] = y2;
    }

    // The amplitude estimate, once per block; a mode below 1e-6 is off for good.
    const span = (n - first) / 128;
    let liveModes = 0;
    for (let j = 0; j < cnt; j++) {
      const o = list[j];
      const e = env[o] * Math.pow(rb[o], span);
      if (e < 1e-6) {
        env[o] = 0;
      } else {
        env[o] = e;
        liveModes++;
      }
    }
    return liveModes;
  };

  // Writes the next n samples (at most 4096) of the kit over left and right.
  Engine.prototype.process = function (left, right, n) {
    n = n | 0;
    if (n > MAXB) n = MAXB;
    if (n <= 0) return;
    const p = this.p;
    const sp = p[P_STRIKE];
    const cf = this.bendFactor();
    const out = 2 * p[P_VOL] * p[P_VOL];
    const GL = this.GL, GR = this.GR;
    for (let d = 0; d < NDRUMS; d++) {
      const th = (clamp(p[P_PAN] + p[P_DPAN0 + d], -1, 1) + 1) * Math.PI / 4;
      GL[d] = Math.cos(th) * Math.SQRT2 * out;
      GR[d] = Math.sin(th) * Math.SQRT2 * out;
    }
    for (let i = 0; i < n; i++) {
      left[i] = 0;
      right[i] = 0;
    }
    const buf = this.buf, G = this.gain;
    let act = 0, osc = 0;

    for (let vi = 0; vi < NV; vi++) {
      const v = this.v[vi];
      if (!v.active) continue;
      act++;
      buf.fill(0, 0, n);

      // The choke's glide, one step per sample, scales every part alike.
      if (v.gk !== 0) {
        const gT = v.gT, gk = v.gk;
        let gv = v.g;
        for (let i = 0; i < n; i++) {
          gv = gv + (gT - gv) * gk;
          G[i] = gv;
        }
      } else {
        G.fill(v.g, 0, n);
      }

      // A bend retunes the sounding modes in phase, once per block.
      if (v.cf !== cf) {
        v.cf = cf;
        for (let o = 0; o < NSLOT; o++) {
          if (v.env[o] !== 0) v.c[o] = 2 * v.rr[o] * Math.cos(v.wB[o] * cf);
          if (v.eOn[o]) v.ec[o] = 2 * v.err[o] * Math.cos(v.ewB[o] * cf);
        }
      }

      let live = this.strikeBlock(v, n, sp) ? 1 : 0;

      // The ring: its live modes count toward the voice and the display.
      const done = v.n;
      if (done + n > v.mStart) {
        const modes = this.ringBlock(v, n);
        live += modes;
        osc += modes;
      } else {
        live++;
      }

      if (v.lOn && this.lateNoise(v, n)) live++;

      if (v.gk !== 0) {
        v.g = G[n - 1];
        if (Math.abs(v.g - v.gT) < 1e-4) {
          v.g = v.gT;
          v.gk = 0;
        }
      }
      if (v.g < 1e-3) live = 0;
      v.n += n;
      v.age += n;
      if (live === 0) v.active = false;

      // Each voice's sample, times its instrument's gain, is added in single precision.
      const gl = GL[v.drum], gr = GR[v.drum];
      for (let i = 0; i < n; i++) {
        const b = buf[i];
        left[i] = Math.fround(left[i] + Math.fround(b * gl));
        right[i] = Math.fround(right[i] + Math.fround(b * gr));
      }
    }
    this.nAct = act;
    this.nOsc = osc;
  };

  return {
    PARAMS,
    PARAM_KEYS,
    DRUMS,
    drumFor,
    NV,
    VIZ_SIZE,
    clamp,
    SETS,
    Engine,
  };
}

if (typeof module !== 'undefined' && module.exports) module.exports = vellumetCore;
