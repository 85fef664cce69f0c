// Shared loading and rendering for the model script's tests.
const vellumetCore = require('../../web/js/core.js');
const TABLE = require('../../web/js/table.js');

const core = vellumetCore(TABLE);

// Renders `total` samples in blocks of `block`, returning both channels.
function render(engine, total, block = 512) {
  const L = new Float32Array(total), R = new Float32Array(total);
  const bl = new Float32Array(4096), br = new Float32Array(4096);
  for (let at = 0; at < total; at += block) {
    const n = Math.min(block, total - at);
    engine.process(bl, br, n);
    L.set(bl.subarray(0, n), at);
    R.set(br.subarray(0, n), at);
  }
  return { L, R };
}

// The engine's documented generator, to count and replay draws.
function xorshift(x, times) {
  for (let k = 0; k < times; k++) {
    x = (x ^ (x << 13)) >>> 0;
    x = (x ^ (x >>> 17)) >>> 0;
    x = (x ^ (x << 5)) >>> 0;
  }
  return x;
}

const SILENT_NOISE = [-400, 0.001, 0.001, 0.001, -20];

// A hit with the given ring and strike modes ([f, T, ar, ai] rows) and a
// noise far below audibility, so that the output can be checked analytically.
function hit(open, db, ring = [], strike = [], extra = {}) {
  const col = (rows, k) => rows.map((row) => row[k]);
  return Object.assign({
    open, db,
    f: col(ring, 0), T: col(ring, 1), ar: col(ring, 2), ai: col(ring, 3),
    sk: { f: col(strike, 0), T: col(strike, 1), ar: col(strike, 2), ai: col(strike, 3) },
    nb: Array.from({ length: 6 }, () => SILENT_NOISE.slice()),
  }, extra);
}

// A table of the real header with one hit of each kind per set, unless given.
function miniTable(sets = {}) {
  const out = { sr: TABLE.sr, TS: TABLE.TS, XF: TABLE.XF, NS: TABLE.NS, NB: TABLE.NB, NBK: TABLE.NBK, sets: {} };
  for (const name of ['barrel', 'tiny', 'frame', 'cymbal'])
    out.sets[name] = { hits: sets[name] || [hit(true, -10), hit(false, -10)] };
  return out;
}

module.exports = { vellumetCore, TABLE, core, render, xorshift, hit, miniTable };
