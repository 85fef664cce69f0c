'use strict';
// The kit's vocabulary has one source (tools/tablegen/kit.js), generated
// into the engine; the page keeps its own copies (PARAMS and DRUMS in
// core.js, the slider cards in ui.js). All of them must say the same: the
// compiled rows are read through the table dump.

const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const WEB = path.join(__dirname, '..', '..', 'web', 'js');
const core = require(path.join(WEB, 'core.js'))(require(path.join(WEB, 'table.js')));
const kit = require('../../tools/tablegen/kit.js');

const C = JSON.parse(execFileSync(process.env.VELLUMET_TABLE_DUMP, { maxBuffer: 64 << 20 }).toString());

// The slider cards as ui.js lays them out: card id, then each row's key and label.
function pageCards() {
  const text = fs.readFileSync(path.join(WEB, 'ui.js'), 'utf8');
  const block = text.slice(text.indexOf('const GROUPS = ['), text.indexOf('];', text.indexOf('const GROUPS = [')));
  const cards = {};
  let box = null;
  for (const m of block.matchAll(/box: '(\w+)'|\{ k: '(\w+)', label: '([^']*)'/g)) {
    if (m[1]) box = m[1];
    else cards[m[2]] = { box, label: m[3] };
  }
  return cards;
}

test('the compiled parameter rows are the vocabulary, in order, found by name', () => {
  assert.deepStrictEqual(C.params.map(({ index, ...row }) => row), kit.params);
  C.params.forEach((r, i) => assert.strictEqual(r.index, i, r.id));
});

test('the page model holds the same parameters: order, range and default', () => {
  assert.deepStrictEqual(core.PARAM_KEYS, C.params.map((r) => r.id));
  for (const r of C.params) assert.deepStrictEqual(core.PARAMS[r.id], [r.min, r.max, r.def], r.id);
});

test('the page shows each card parameter under its label, and no other', () => {
  const cards = pageCards();
  const boxOf = { hit: 'gHit', drum: 'gDrum', out: 'gOut' };
  const onCards = C.params.filter((r) => boxOf[r.group]);
  assert.deepStrictEqual(Object.keys(cards).sort(), onCards.map((r) => r.id).sort());
  for (const r of onCards) assert.deepStrictEqual(cards[r.id], { box: boxOf[r.group], label: r.pageLabel }, r.id);
  for (const r of C.params.filter((p) => !boxOf[p.group])) assert.strictEqual(r.pageLabel, '', r.id);
});

test('instruments and the note map agree between engine and page', () => {
  assert.strictEqual(C.drums.length, core.DRUMS.length);
  C.drums.forEach((d, i) => {
    const p = core.DRUMS[i];
    assert.deepStrictEqual(d, { oct: p.oct, name: p.name, set: p.set, st: p.st, trim: p.trim, pitch: p.pitch, metal: p.metal, lo: p.lo }, d.name);
  });
  for (let note = 0; note < 128; note++) assert.strictEqual(C.drumFor[note], core.drumFor(note), `note ${note}`);
  // Half an octave each from C2 to E5.
  assert.deepStrictEqual([C.drumFor[35], C.drumFor[36], C.drumFor[76], C.drumFor[77]], [-1, 0, 6, -1]);
});
