'use strict';
// The page's script engine and the C++ engine must make the same sound:
// every sample of every sequence within 1e-6.
const test = require('node:test');
const assert = require('node:assert');

const table = require('../../web/js/table.js');
const core = require('../../web/js/core.js')(table);
const { runScript, runNative } = require('../../tools/script/script.js');
const sequences = require('./sequences.js');

const TOLERANCE = 1e-6;
const native = process.env.VELLUMET_SCRIPT;

test('script and C++ engines agree sample by sample', async (t) => {
  assert.ok(native, 'VELLUMET_SCRIPT must name the vellumet-script program');
  let largest = 0;
  for (const [name, lines] of Object.entries(sequences)) {
    await t.test(name, () => {
      const js = runScript(core, lines).out;
      const cpp = runNative(native, lines).out;
      assert.strictEqual(js.length, cpp.length);
      let worst = 0, at = -1, energy = 0;
      for (let i = 0; i < js.length; ++i) {
        const d = Math.abs(js[i] - cpp[i]);
        if (d > worst) { worst = d; at = i; }
        energy += cpp[i] * cpp[i];
      }
      largest = Math.max(largest, worst);
      assert.ok(energy > 1, `${name}: the sequence must actually sound`);
      assert.ok(worst <= TOLERANCE, `${name}: sample ${at >> 1} (channel ${at & 1}) differs by ${worst}`);
    });
  }
  t.diagnostic(`largest difference: ${largest}`);
});
