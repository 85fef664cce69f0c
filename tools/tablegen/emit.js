'use strict';
// The two texts of the table: the engine's C++ source and the page's script.
// Every number is written in JavaScript's shortest round-trip form, which
// C++ reads back as the same double.

const facts = require('./facts');

function jsNum(x) {
  if (!Number.isFinite(x)) throw new Error(`not a number: ${x}`);
  return String(x === 0 ? 0 : x);
}

// The same digits, always spelled as a floating-point literal.
function cppNum(x) {
  const s = jsNum(x);
  return /[.e]/.test(s) ? s : `${s}.0`;
}

// Numbers separated by commas, wrapped before `width` columns.
function wrap(nums, indent, width) {
  const lines = [];
  let line = '';
  for (const s of nums) {
    const piece = line ? `${line} ${s},` : `${s},`;
    if (indent.length + piece.length > width && line) {
      lines.push(indent + line);
      line = `${s},`;
    } else line = piece;
  }
  if (line) lines.push(indent + line);
  return lines;
}

const describe = (name, i, h) => `${name} ${i}: ${h.open ? 'first' : 'second'} kind, ${h.db} dB`;

const JS_HEAD = `// The measured instrument table: four recorded instruments fitted as
// decaying modes and band noise. Written by tools/tablegen/generate.js
// together with the engine's engine/generated/VellumetTableData.cpp, from the
// same numbers; do not edit by hand.
//
// Schema (times in seconds, frequencies in hertz, levels in dB):
//   sr, TS, XF, NS   fitting rate 48000; ring takes over at TS after the
//                    strike, over XF; NS = (TS + XF) x 48000 strike samples
//   NB[6]            noise bands: [centre, Q]
//   NBK[6]           per band, the gain that brings uniform noise in -1..1
//                    out of the band's filters at unit rms at 48000 Hz
//   sets             { barrel, tiny, frame, cymbal }, each { hits: [...] }
//   a hit:
//     open           true for the first kind (open, centre, ringing),
//                    false for the second (damped, edge, crunched)
//     db             level over the first 50 ms, dB full scale
//     f, T, ar, ai   the ring: per mode frequency, T60, and real and
//                    imaginary part of the complex amplitude 50 ms after
//                    the strike; equal lengths, in no particular order
//     sk             the strike's modes { f, T, ar, ai }, the amplitude
//                    taken at the first sample; may be empty
//     nb[6]          strike noise per band: [peak dB, peak time, rise,
//                    fast decay time constant, tail dB re the peak]
//     lt[6]          late noise per band, only on hits that have it:
//                    [level dB, decay time constant]; -200 is a silent band
`;

function writeJs(table) {
  const out = [JS_HEAD, 'var VELLUMET_TABLE = {'];
  for (const k of ['sr', 'TS', 'XF', 'NS']) out.push(`  ${k}: ${jsNum(table[k])},`);
  out.push(`  NB: [${table.NB.map((r) => `[${r.map(jsNum).join(', ')}]`).join(', ')}],`);
  out.push(`  NBK: [${table.NBK.map(jsNum).join(', ')}],`);
  out.push('  sets: {');
  for (const name of facts.setNames) {
    out.push(`    ${name}: {`, '      hits: [');
    table.sets[name].hits.forEach((h, i) => {
      const arr = (key, xs, ind) => {
        if (xs.length === 0) return [`${ind}${key}: [],`];
        return [`${ind}${key}: [`, ...wrap(xs.map(jsNum), `${ind}  `, 100), `${ind}],`];
      };
      out.push(`        // ${describe(name, i, h)}`, '        {');
      out.push(`          open: ${h.open},`, `          db: ${jsNum(h.db)},`);
      for (const k of ['f', 'T', 'ar', 'ai']) out.push(...arr(k, h[k], '          '));
      out.push('          sk: {');
      for (const k of ['f', 'T', 'ar', 'ai']) out.push(...arr(k, h.sk[k], '            '));
      out.push('          },');
      const rows = (key, rs) => [`          ${key}: [`, ...rs.map((r) => `            [${r.map(jsNum).join(', ')}],`), '          ],'];
      out.push(...rows('nb', h.nb));
      if (h.lt) out.push(...rows('lt', h.lt));
      out.push('        },');
    });
    out.push('      ],', '    },');
  }
  out.push('  },', '};', '', "if (typeof module !== 'undefined' && module.exports) module.exports = VELLUMET_TABLE;", '');
  return out.join('\n');
}

const CPP_HEAD = `// The measured instrument table. Written by tools/tablegen/generate.js
// together with the page's web/js/table.js, from the same numbers; do not
// edit by hand: change the generator and run it again.

#include "../VellumetTable.h"

namespace vellumet::table
{
`;

function writeCpp(table) {
  const out = [CPP_HEAD];
  const hitRows = {};
  for (const name of facts.setNames) {
    hitRows[name] = [];
    table.sets[name].hits.forEach((h, i) => {
      const id = `${name}_${String(i).padStart(2, '0')}`;
      out.push(`// ${describe(name, i, h)}`);
      const modes = (part, m) => {
        const n = m.f.length;
        if (n === 0) return '{ 0, nullptr, nullptr, nullptr, nullptr }';
        for (const k of ['f', 'T', 'ar', 'ai']) {
          out.push(`static const double ${id}_${part}_${k}[${n}] = {`, ...wrap(m[k].map(cppNum), '    ', 100), '};');
        }
        return `{ ${n}, ${['f', 'T', 'ar', 'ai'].map((k) => `${id}_${part}_${k}`).join(', ')} }`;
      };
      const ring = modes('ring', h);
      const strike = modes('strike', h.sk);
      out.push('');
      const rows = (rs) => `{ ${rs.map((r) => `{ ${r.map(cppNum).join(', ')} }`).join(',\n        ')} }`;
      hitRows[name].push([
        `    // ${describe(name, i, h)}`,
        `    { ${h.open}, ${cppNum(h.db)},`,
        `      ${ring},`,
        `      ${strike},`,
        `      ${rows(h.nb)},`,
        `      ${!!h.lt},`,
        `      ${h.lt ? rows(h.lt) : `{ ${Array(6).fill('{ 0.0, 0.0 }').join(', ')} }`} },`,
      ].join('\n'));
    });
  }
  for (const name of facts.setNames) {
    out.push(`static const Hit ${name}Hits[] = {`, ...hitRows[name], '};', '');
  }
  out.push(`const double NB[kBands][2] = {`, ...table.NB.map((r) => `    { ${r.map(cppNum).join(', ')} },`), '};', '');
  out.push(`const double NBK[kBands] = {`, ...wrap(table.NBK.map(cppNum), '    ', 100), '};', '');
  out.push('const SetData sets[kSets] = {');
  for (const name of facts.setNames) out.push(`    { "${name}", ${name}Hits, ${table.sets[name].hits.length} },`);
  out.push('};', '', '} // namespace vellumet::table', '');
  return out.join('\n');
}

// The kit's vocabulary for the engine, included by the headers that declare
// the row types (VellumetParams.h, Kit.h).
const VOCAB_HEAD = (what) => `// ${what}
// Written by tools/tablegen/generate.js from tools/tablegen/kit.js; do not
// edit by hand. Included by the header that declares the row type.
`;

function writeParamRows(kit) {
  const out = [VOCAB_HEAD('The kit\'s parameters: ID, range, default, host name, page label, page group.'), 'namespace vellumet', '{'];
  out.push(`constexpr int kParamCount = ${kit.params.length};`, '');
  out.push('constexpr ParamRow kParams[kParamCount] = {');
  for (const r of kit.params) {
    const cells = [JSON.stringify(r.id), cppNum(r.min), cppNum(r.max), cppNum(r.def), JSON.stringify(r.hostName), JSON.stringify(r.pageLabel), JSON.stringify(r.group)];
    out.push(`    { ${cells.join(', ')} },`);
  }
  out.push('};', '} // namespace vellumet', '');
  return out.join('\n');
}

function writeKitRows(kit) {
  const out = [VOCAB_HEAD('The seven instruments and the note map.'), 'namespace vellumet', '{'];
  out.push(`constexpr int kDrumCount = ${kit.drums.length};`, '');
  out.push('constexpr DrumRow kDrums[kDrumCount] = {');
  for (const d of kit.drums) {
    const cells = [String(d.oct), JSON.stringify(d.name), d.set, cppNum(d.st), cppNum(d.trim), cppNum(d.pitch), String(d.metal)];
    out.push(`    { ${cells.join(', ')} },`);
  }
  out.push('};', '');
  out.push(`// The lowest note of each instrument; the kit ends at kTopNote.`);
  out.push(`constexpr int kDrumLo[kDrumCount] = { ${kit.drumLo.join(', ')} };`);
  out.push(`constexpr int kTopNote = ${kit.topNote};`);
  out.push('} // namespace vellumet', '');
  return out.join('\n');
}

module.exports = { writeJs, writeCpp, writeParamRows, writeKitRows, jsNum, cppNum };
