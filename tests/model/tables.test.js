// The model's helpers. Its vocabulary (parameters, instruments, note map) is
// held equal to the engine's by tests/table/vocabulary.test.js.
const test = require('node:test');
const assert = require('node:assert/strict');
const { core } = require('./helpers.js');

test('clamp', () => {
  assert.equal(core.clamp(-2, -1, 1), -1);
  assert.equal(core.clamp(2, -1, 1), 1);
  assert.equal(core.clamp(0.25, -1, 1), 0.25);
});
