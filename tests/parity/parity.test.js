'use strict';
// The page's script engine and the C++ engine must make the same sound:
// every sample of every sequence within 1e-6.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');

const table = require('../../web/js/table.js');
const core = require('../../web/js/core.js')(table);
const sequences = require('./sequences.js');

const TOLERANCE = 1e-6;
const renderer = process.env.VELLUMET_PARITY_RENDER;

function renderScript(lines) {
  let engine = null;
  const out = [];
  const left = new Float32Array(4096), right = new Float32Array(4096);
  for (const line of lines) {
    const [op, a, b] = line.split(' ');
    if (op === 'rate') engine = new core.Engine(Number(a), 7);
    else if (op === 'param') engine.setParam(a, Number(b));
    else if (op === 'note') engine.noteOn(Number(a), Number(b));
    else if (op === 'bend') engine.bend(Number(a));
    else if (op === 'panic') engine.panic();
    else if (op === 'process') {
      const n = Number(a);
      engine.process(left, right, n);
      for (let i = 0; i < n; ++i) out.push(left[i], right[i]);
    }
  }
  return Float32Array.from(out);
}

function renderNative(lines) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'parity-'));
  try {
    fs.writeFileSync(path.join(dir, 'seq.txt'), lines.join('\n') + '\n');
    execFileSync(renderer, [path.join(dir, 'seq.txt'), path.join(dir, 'out.f32')]);
    const bytes = fs.readFileSync(path.join(dir, 'out.f32'));
    return new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test('script and C++ engines agree sample by sample', { skip: !renderer && 'VELLUMET_PARITY_RENDER not set' }, async (t) => {
  let largest = 0;
  for (const [name, lines] of Object.entries(sequences)) {
    await t.test(name, () => {
      const js = renderScript(lines);
      const native = renderNative(lines);
      assert.strictEqual(js.length, native.length);
      let worst = 0, at = -1, energy = 0;
      for (let i = 0; i < js.length; ++i) {
        const d = Math.abs(js[i] - native[i]);
        if (d > worst) { worst = d; at = i; }
        energy += native[i] * native[i];
      }
      largest = Math.max(largest, worst);
      assert.ok(energy > 1, `${name}: the sequence must actually sound`);
      assert.ok(worst <= TOLERANCE, `${name}: sample ${at >> 1} (channel ${at & 1}) differs by ${worst}`);
    });
  }
  t.diagnostic(`largest difference: ${largest}`);
});
