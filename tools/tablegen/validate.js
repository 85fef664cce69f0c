'use strict';
// The generator's own guard: a table that breaks a count, a level, a range
// or a quoted row is never written.

const facts = require('./facts');

function validate(table) {
  const errors = [];
  const fail = (msg) => errors.push(msg);
  const B = facts.bounds;
  const within = (x, [lo, hi], what) => {
    if (!(x >= lo && x <= hi)) fail(`${what}: ${x} outside ${lo}..${hi}`);
  };
  const ringCounts = { barrel: 32, tiny: 32, frame: 64, cymbal: 64 };
  const strikeRange = { barrel: [14, 19], tiny: [15, 19], frame: [14, 18] };
  let shortRings = 0;

  for (const name of facts.setNames) {
    const want = facts.hitList(name);
    const hits = table.sets[name].hits;
    if (hits.length !== want.length) fail(`${name}: ${hits.length} hits`);
    hits.forEach((h, i) => {
      const at = `${name} ${i}`;
      if (h.open !== want[i].open || h.db !== want[i].db) fail(`${at}: kind or level`);
      const n = h.f.length;
      if (![h.T, h.ar, h.ai].every((a) => a.length === n)) fail(`${at}: ring arrays differ in length`);
      if (name === 'barrel' && n === 29) shortRings++;
      else if (n !== ringCounts[name]) fail(`${at}: ${n} ring modes`);
      const k = h.sk.f.length;
      if (![h.sk.T, h.sk.ar, h.sk.ai].every((a) => a.length === k)) fail(`${at}: strike arrays differ in length`);
      if (name === 'cymbal') {
        if (k !== (h.open ? 64 : 0)) fail(`${at}: ${k} strike modes`);
      } else within(k, strikeRange[name], `${at} strike count`);
      const tMax = name === 'cymbal' ? B.ringT[1] : B.drumRingTMax;
      h.f.forEach((f) => within(f, B.ringF, `${at} ring f`));
      h.T.forEach((T) => within(T, [B.ringT[0], tMax], `${at} ring T`));
      h.sk.f.forEach((f) => within(f, B.strikeF, `${at} strike f`));
      h.sk.T.forEach((T) => within(T, B.strikeT, `${at} strike T`));
      [...h.ar, ...h.ai, ...h.sk.ar, ...h.sk.ai].forEach((a) => Number.isFinite(a) || fail(`${at}: amplitude ${a}`));
      if (h.nb.length !== 6) fail(`${at}: noise rows`);
      h.nb.forEach(([peak, time, rise, decay, tail], b) => {
        within(peak, B.noisePeak, `${at} band ${b} peak`);
        within(time, B.noiseTime, `${at} band ${b} peak time`);
        within(rise, B.noiseTime, `${at} band ${b} rise`);
        if (time < rise) fail(`${at} band ${b}: peak before the rise ends`);
        within(decay, B.noiseDecay, `${at} band ${b} decay`);
        within(tail, B.noiseTail, `${at} band ${b} tail`);
      });
      const late = !h.open && name !== 'frame';
      if (late !== !!h.lt) fail(`${at}: late noise ${h.lt ? 'present' : 'missing'}`);
      if (h.lt) {
        h.lt.forEach(([level, decay], b) => {
          if (level === facts.SILENT[0]) return;
          within(level, B.lateLevel, `${at} band ${b} late level`);
          within(decay, B.lateDecay, `${at} band ${b} late decay`);
        });
        if (h.lt.every(([level]) => level === facts.SILENT[0])) fail(`${at}: late noise all silent`);
      }
    });
  }
  if (shortRings !== 1) fail(`${shortRings} barrel hits with 29 ring modes`);

  const T = facts.telling;
  const b0 = table.sets.barrel.hits[0];
  const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
  T.barrel0.ring.forEach((row, i) => same([b0.f[i], b0.T[i], b0.ar[i], b0.ai[i]], row) || fail(`barrel 0 ring ${i} not as quoted`));
  same([b0.sk.f[0], b0.sk.T[0], b0.sk.ar[0], b0.sk.ai[0]], T.barrel0.strike) || fail('barrel 0 strike not as quoted');
  same(b0.nb, T.barrel0.nb) || fail('barrel 0 noise not as quoted');
  same(table.sets.barrel.hits[11].lt, T.barrel11.lt) || fail('barrel 11 late noise not as quoted');
  const c9 = table.sets.cymbal.hits[9];
  T.cymbal9.ring.forEach(([f, T60], i) => same([c9.f[i], c9.T[i]], [f, T60]) || fail(`cymbal 9 ring ${i} not as quoted`));
  return errors;
}

module.exports = { validate };
