'use strict';
// The kit sheet, run once as a person would on a few hits: the WAV holds
// every chosen hit after the other with its gap, and the PNG beside it is a
// real picture.

const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');

const SHEET = path.join(__dirname, '..', '..', 'tools', 'sheet', 'sheet.py');

test('a few hits make a WAV and a PNG sheet beside it', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vellumet-sheet-'));
  try {
    const wav = path.join(dir, 'kit.wav');
    const said = execFileSync(SHEET, [wav, '--only', 'barrel:0,11', '--only', 'cymbal:9', '--length', '0.4', '--gap', '0.1'], {
      encoding: 'utf8',
    });
    assert.match(said, /3 hits/);

    const b = fs.readFileSync(wav);
    assert.strictEqual(b.toString('latin1', 0, 4), 'RIFF');
    assert.deepStrictEqual([b.readUInt16LE(20), b.readUInt16LE(22), b.readUInt32LE(24)], [3, 1, 48000], 'mono float at 48 kHz');
    const hit = 0.4 * 48000, gap = 0.1 * 48000;
    assert.strictEqual(b.readUInt32LE(40), 3 * (hit + gap) * 4, 'three hits, each with its gap');
    const x = new Float32Array(b.buffer.slice(b.byteOffset + 44, b.byteOffset + b.length));
    const peak = (from, to) => x.subarray(from, to).reduce((m, v) => Math.max(m, Math.abs(v)), 0);
    for (let k = 0; k < 3; k++) {
      const at = k * (hit + gap);
      assert.ok(peak(at, at + hit) > 1e-3, `hit ${k} sounds`);
      assert.strictEqual(peak(at + hit, at + hit + gap), 0, `gap ${k} is silent`);
    }

    const png = fs.readFileSync(path.join(dir, 'kit.png'));
    assert.strictEqual(png.toString('latin1', 1, 4), 'PNG');
    const [w, h] = [png.readUInt32BE(16), png.readUInt32BE(20)];
    assert.ok(w > 800 && h > 200, `a sheet of ${w} x ${h}`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
