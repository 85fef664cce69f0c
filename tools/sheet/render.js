#!/usr/bin/env node
'use strict';
// Plays fitted hits of the measured instrument table one after another, each
// alone through the page's script engine as its level is measured (forced,
// full velocity, at its recording's own size, centred, unity gain), into a
// mono 32-bit float WAV, the whole file turned down by one gain if the
// loudest hit would clip. Prints a JSON index of what is where.
//
//   node tools/sheet/render.js OUT.wav [--only SET[:I,J,...]]... \
//       [--length S] [--gap S] [--rate HZ]

const fs = require('fs');
const path = require('path');

const ROOT = path.join(__dirname, '..', '..');
const table = require(path.join(ROOT, 'web', 'js', 'table.js'));
const core = require(path.join(ROOT, 'web', 'js', 'core.js'))(table);

// The instrument that plays each set at its recorded size, and its note.
const NATURAL = { barrel: [3, 53], tiny: [4, 60], frame: [1, 41], cymbal: [6, 72] };
const CEILING = 0.89; // the file's largest sample, when a hit would pass it
const FADE = 0.05; // s, at the end of each hit's stretch, so a long ring is not cut with a click

function usage(msg) {
  console.error(`${msg}\nusage: node tools/sheet/render.js OUT.wav [--only SET[:I,J,...]]... [--length S] [--gap S] [--rate HZ]`);
  process.exit(2);
}

function parse(argv) {
  const o = { out: null, only: [], length: 1.2, gap: 0.3, rate: 48000 };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const value = () => (i + 1 < argv.length ? argv[++i] : usage(`${a} needs a value`));
    if (a === '--only') o.only.push(value());
    else if (a === '--length') o.length = Number(value());
    else if (a === '--gap') o.gap = Number(value());
    else if (a === '--rate') o.rate = Number(value());
    else if (a.startsWith('--')) usage(`unknown option ${a}`);
    else if (o.out) usage('one output file only');
    else o.out = a;
  }
  if (!o.out) usage('no output file');
  if (!(o.length >= 0.05 && o.gap >= 0 && o.rate >= 8000 && o.rate <= 384000)) usage('bad --length, --gap or --rate');
  return o;
}

// [set, hit] pairs in kit order, or those that --only names.
function selection(only) {
  const all = (set) => table.sets[set].hits.map((_, i) => [set, i]);
  if (!only.length) return Object.keys(table.sets).flatMap(all);
  return only.flatMap((choice) => {
    const [set, list] = choice.split(':');
    if (!(set in table.sets)) usage(`no set ${set}`);
    if (list === undefined) return all(set);
    return list.split(',').map((s) => {
      const i = Number(s);
      if (!Number.isInteger(i) || i < 0 || i >= table.sets[set].hits.length) usage(`${set} has no hit ${s}`);
      return [set, i];
    });
  });
}

function playHit(set, index, rate, n) {
  const [drum, note] = NATURAL[set];
  const e = new core.Engine(rate, 7);
  e.setParam('vol', Math.SQRT1_2); // output gain 2 vol^2 = 1
  e.setParam('pan', 0);
  e.setParam(`dpan${drum}`, 0);
  e.noteOn(note, 1, index);
  const out = new Float32Array(n);
  const left = new Float32Array(4096), right = new Float32Array(4096);
  for (let at = 0; at < n; at += 4096) {
    const k = Math.min(4096, n - at);
    e.process(left, right, k);
    out.set(left.subarray(0, k), at);
  }
  const fade = Math.min(n, Math.round(FADE * rate));
  for (let i = 0; i < fade; i++) out[n - fade + i] *= 0.5 + 0.5 * Math.cos((Math.PI * (i + 1)) / fade);
  return out;
}

function wavFloat(samples, rate) {
  const data = samples.length * 4;
  const b = Buffer.alloc(44 + data);
  b.write('RIFF', 0);
  b.writeUInt32LE(36 + data, 4);
  b.write('WAVE', 8);
  b.write('fmt ', 12);
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(3, 20); // IEEE float
  b.writeUInt16LE(1, 22);
  b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 4, 28);
  b.writeUInt16LE(4, 32);
  b.writeUInt16LE(32, 34);
  b.write('data', 36);
  b.writeUInt32LE(data, 40);
  for (let i = 0; i < samples.length; i++) b.writeFloatLE(samples[i], 44 + 4 * i);
  return b;
}

function main() {
  const o = parse(process.argv.slice(2));
  const picks = selection(o.only);
  const n = Math.round(o.length * o.rate), gap = Math.round(o.gap * o.rate);
  const all = new Float32Array(picks.length * (n + gap));
  const hits = picks.map(([set, index], k) => {
    const h = table.sets[set].hits[index];
    const S = core.SETS[set];
    all.set(playHit(set, index, o.rate, n), k * (n + gap));
    return {
      set, index, open: h.open, kind: h.open ? S.kind.a : S.kind.b, db: h.db,
      instrument: core.DRUMS[NATURAL[set][0]].name, start: k * (n + gap), length: n,
    };
  });
  // One gain for the whole file, so that the loudest slap does not clip in
  // a player and every hit keeps its level against the others.
  let peak = 0;
  for (const x of all) peak = Math.max(peak, Math.abs(x));
  const gain = peak > CEILING ? CEILING / peak : 1;
  if (gain !== 1) for (let i = 0; i < all.length; i++) all[i] *= gain;
  fs.mkdirSync(path.dirname(path.resolve(o.out)), { recursive: true });
  fs.writeFileSync(o.out, wavFloat(all, o.rate));
  process.stdout.write(JSON.stringify({ rate: o.rate, peak, gainDb: 20 * Math.log10(gain), hits }) + '\n');
}

main();
