#!/usr/bin/env node
'use strict';
// Builds the measured instrument table from the instrument models, brings
// every hit to its fitted level as the page's script engine plays it, and
// writes the engine's and the page's copies; also writes the kit's
// vocabulary (parameters, instruments, note map) for the engine.
//
//   node tools/tablegen/generate.js           write both files
//   node tools/tablegen/generate.js --check   exit 1 if either is not current

const fs = require('fs');
const path = require('path');
const facts = require('./facts');
const { buildDrafts, render } = require('./hits');
const { Meter, calibrate } = require('./measure');
const { validate } = require('./validate');
const { writeJs, writeCpp, writeParamRows, writeKitRows } = require('./emit');
const kit = require('./kit');

const SEED = 20240611;
const ROOT = path.join(__dirname, '..', '..');
const OUTPUTS = {
  cpp: path.join(ROOT, 'engine', 'generated', 'VellumetTableData.cpp'),
  js: path.join(ROOT, 'web', 'js', 'table.js'),
  params: path.join(ROOT, 'engine', 'generated', 'ParamRows.inc'),
  kit: path.join(ROOT, 'engine', 'generated', 'KitRows.inc'),
};
const TOLERANCE = 0.005; // dB, calibration
const FINAL_TOLERANCE = 0.05; // dB, after the whole table is in place

function buildTable() {
  const drafts = buildDrafts(SEED);
  const table = { ...facts.header, NB: facts.NB, NBK: facts.NBK, sets: {} };
  for (const name of facts.setNames) table.sets[name] = { hits: drafts[name].map((d) => render(d, 0)) };
  const meter = new Meter(table);
  for (const name of facts.setNames) {
    for (const d of drafts[name]) calibrate(meter, table.sets[name].hits, d, TOLERANCE);
  }
  // Measured again as written: no hit may have moved with its neighbours.
  for (const name of facts.setNames) {
    table.sets[name].hits.forEach((h, i) => {
      const err = meter.level(name, i) - h.db;
      if (Math.abs(err) > FINAL_TOLERANCE) throw new Error(`${name} ${i}: level off by ${err.toFixed(4)} dB`);
    });
  }
  const errors = validate(table);
  if (errors.length) throw new Error(`table fails its checks:\n  ${errors.join('\n  ')}`);
  return table;
}

function main() {
  const check = process.argv.includes('--check');
  const table = buildTable();
  const texts = { cpp: writeCpp(table), js: writeJs(table), params: writeParamRows(kit), kit: writeKitRows(kit) };
  let stale = 0;
  for (const key of Object.keys(OUTPUTS)) {
    const file = OUTPUTS[key];
    const current = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : null;
    if (current === texts[key]) continue;
    if (check) {
      console.error(`${path.relative(ROOT, file)} is not what tools/tablegen writes; run node tools/tablegen/generate.js`);
      stale++;
    } else {
      fs.writeFileSync(file, texts[key]);
      console.log(`wrote ${path.relative(ROOT, file)}`);
    }
  }
  process.exitCode = stale ? 1 : 0;
}

if (require.main === module) main();

module.exports = { buildTable };
