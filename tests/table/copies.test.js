'use strict';
// The engine's compiled table and the page's table script must hold the
// same doubles, bit for bit; the compiled one is read through its dump.

const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const { execFileSync } = require('child_process');

const TABLE_JS = path.join(__dirname, '..', '..', 'web', 'js', 'table.js');
const page = require(TABLE_JS);

function compiled() {
  const exe = process.env.VELLUMET_TABLE_DUMP;
  assert.ok(exe, 'VELLUMET_TABLE_DUMP names the dump program');
  return JSON.parse(execFileSync(exe, { maxBuffer: 64 << 20 }).toString());
}

// The first place where two values differ, or null; numbers compare with
// Object.is so that even -0 against 0 counts.
function firstDifference(a, b, at) {
  if (typeof a === 'number' || typeof b === 'number') return Object.is(a, b) ? null : `${at}: ${a} vs ${b}`;
  if (Array.isArray(a) || Array.isArray(b)) {
    if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return `${at}: lengths differ`;
    for (let i = 0; i < a.length; i++) {
      const d = firstDifference(a[i], b[i], `${at}[${i}]`);
      if (d) return d;
    }
    return null;
  }
  return a === b ? null : `${at}: ${a} vs ${b}`;
}

// The page's hit in the dump's shape: late noise all zero where it has none.
function asCompiled(h) {
  const modes = (m) => ({ count: m.f.length, f: m.f, T: m.T, ar: m.ar, ai: m.ai });
  return {
    open: h.open,
    db: h.db,
    ring: modes(h),
    strike: modes(h.sk),
    nb: h.nb,
    hasLate: !!h.lt,
    lt: h.lt || [[0, 0], [0, 0], [0, 0], [0, 0], [0, 0], [0, 0]],
  };
}

const C = compiled();

test('header, bands and band gains are the same numbers', () => {
  for (const key of ['sr', 'TS', 'XF', 'NS', 'NB', 'NBK']) {
    assert.strictEqual(firstDifference(C[key], page[key], key), null);
  }
});

test('every hit holds the same numbers in both copies', () => {
  assert.deepStrictEqual(C.sets.map((s) => s.name), Object.keys(page.sets));
  for (const set of C.sets) {
    const hits = page.sets[set.name].hits;
    assert.strictEqual(set.hits.length, hits.length, set.name);
    set.hits.forEach((h, i) => {
      const want = asCompiled(hits[i]);
      for (const key of Object.keys(want)) {
        if (typeof want[key] === 'object' && !Array.isArray(want[key])) {
          assert.strictEqual(h[key].count, want[key].count, `${set.name} ${i} ${key} count`);
          for (const k of ['f', 'T', 'ar', 'ai']) {
            assert.strictEqual(firstDifference(h[key][k], want[key][k], `${set.name} ${i} ${key}.${k}`), null);
          }
        } else {
          assert.strictEqual(firstDifference(h[key], want[key], `${set.name} ${i} ${key}`), null);
        }
      }
    });
  }
});

test('the page loads the script as a plain script and finds the same table', () => {
  const sandbox = {};
  vm.runInNewContext(fs.readFileSync(TABLE_JS, 'utf8'), sandbox, { filename: 'table.js' });
  assert.ok(sandbox.VELLUMET_TABLE, 'VELLUMET_TABLE is a global');
  assert.deepStrictEqual(JSON.parse(JSON.stringify(sandbox.VELLUMET_TABLE)), JSON.parse(JSON.stringify(page)));
});
