// The bridge script on its own, in a plain script context with a recording
// event bridge: its messages to the plug-in and the spectrum of each tick.
'use strict';

const { test, describe } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const SOURCE = fs.readFileSync(path.resolve(__dirname, '../../web/bridge.js'), 'utf8');
const N = 2048;

function loadBridge({ withBackend = true } = {}) {
  const sent = [];
  const listeners = {};
  const window = {};
  if (withBackend) {
    window.__JUCE__ = {
      backend: {
        emitEvent: (id, m) => sent.push({ id, m: JSON.parse(JSON.stringify(m)) }),
        addEventListener: (id, fn) => { (listeners[id] = listeners[id] || []).push(fn); },
      },
    };
  }
  const ctx = vm.createContext({ window });
  vm.runInContext(SOURCE, ctx);
  const audio = vm.runInContext('VellumetAudio', ctx);
  const deliver = (m) => (listeners.fromPlugin || []).forEach((fn) => fn(JSON.parse(JSON.stringify(m))));
  return { audio, sent, deliver, listeners };
}

const sine = (bin, amp) => Array.from({ length: N }, (_, i) => amp * Math.sin((2 * Math.PI * bin * i) / N));
const tick = (wave, extra = {}) => ({ t: 'tick', level: 0.5, rate: 44100, viz: [1, 2, 3, 4, 5, 6, 7, 0], wave, ...extra });

describe('bridge messages', () => {
  test('each operation emits its message under toPlugin', async () => {
    const { audio, sent } = loadBridge();
    const cases = [
      [() => audio.send({ t: 'p', k: 'ring', v: 1.5 }), [{ t: 'set', k: 'ring', v: 1.5 }]],
      [() => audio.send({ t: 'on', n: 60, v: 0.8 }), [{ t: 'on', n: 60, v: 0.8 }]],
      [() => audio.send({ t: 'panic' }), [{ t: 'panic' }]],
      [() => audio.setRoom(0.3, 0.5), [{ t: 'set', k: 'wet', v: 0.3 }, { t: 'set', k: 'size', v: 0.5 }]],
      [() => audio.setVolume(0.4), [{ t: 'set', k: 'vol', v: 0.4 }]],
      [() => audio.start(), [{ t: 'ready' }]],
      [() => audio.copyText('a\nb'), [{ t: 'copy', text: 'a\nb' }]],
    ];
    for (const [run, expected] of cases) {
      sent.length = 0;
      await run();
      assert.deepEqual(sent.map((s) => s.id), expected.map(() => 'toPlugin'));
      assert.deepEqual(sent.map((s) => s.m), expected);
    }
    assert.equal(audio.native, true);
    assert.equal(audio.started(), true);
  });

  test('ticks and states reach the page; other messages are ignored', () => {
    const { audio, deliver } = loadBridge();
    const states = [], vizs = [];
    deliver({ t: 'state', p: { vol: 0.3 } }); // before a handler: not kept
    audio.onState((p) => states.push(p));
    audio.onViz((v) => vizs.push(v));
    deliver({ t: 'state', p: { vol: 0.5 } });
    deliver({ t: 'bogus', p: { vol: 0.9 } });
    deliver(tick(sine(8, 0.5)));
    assert.deepEqual(states, [{ vol: 0.5 }]);
    assert.equal(vizs.length, 1);
    assert.equal(vizs[0].constructor.name, 'Float32Array');
    assert.deepEqual(Array.from(vizs[0]), [1, 2, 3, 4, 5, 6, 7, 0]);
    assert.equal(audio.rate(), 44100);
    assert.equal(audio.level(), 0.5);
    assert.equal(audio.wave().length, N);
    assert.ok(Math.abs(audio.wave()[512] - 0.5 * Math.sin((2 * Math.PI * 8 * 512) / N)) < 1e-6);

    // A tick without a waveform keeps the waveform and the spectrum as they were.
    const wave = audio.wave(), spec = audio.spectrum(), before = Array.from(spec);
    deliver({ t: 'tick', level: 0, rate: 48000, viz: [0, 0, 0, 0, 0, 0, 0, 0] });
    assert.equal(audio.wave(), wave);
    assert.equal(audio.spectrum(), spec);
    assert.deepEqual(Array.from(spec), before);
    assert.equal(audio.rate(), 48000);
  });

  test('without the bridge it still answers and sends nothing', async () => {
    const { audio } = loadBridge({ withBackend: false });
    audio.send({ t: 'on', n: 60, v: 1 });
    audio.setRoom(0.1, 0.2);
    await audio.start();
    await audio.copyText('x');
    assert.equal(audio.native, true);
    assert.equal(audio.rate(), 48000);
    assert.equal(audio.level(), 0);
    assert.equal(audio.wave(), null);
    assert.equal(audio.spectrum(), null);
  });
});

describe('spectrum', () => {
  test('a full-scale sine on a bin settles near -6 dB', () => {
    const { audio, deliver } = loadBridge();
    for (let i = 0; i < 40; i++) deliver(tick(sine(100, 1)));
    const spec = audio.spectrum();
    assert.equal(spec.length, N / 2);
    assert.ok(Math.abs(spec[100] - -6.02) < 0.05, `bin 100 reads ${spec[100]}`);
    // Far from the tone the window leaves nothing but rounding noise.
    assert.ok(spec[300] < -100, `bin 300 reads ${spec[300]}`);
  });

  test('silence settles at -140 dB in every bin', () => {
    const { audio, deliver } = loadBridge();
    for (let i = 0; i < 40; i++) deliver(tick(new Array(N).fill(0)));
    for (const v of audio.spectrum()) assert.ok(Math.abs(v - -140) < 0.01, `read ${v}`);
  });

  test('the first tick starts from -120 dB and the level approaches the true one', () => {
    const { audio, deliver } = loadBridge();
    // A sine of amplitude 0.02 on a bin is -40 dB.
    deliver(tick(sine(64, 0.02)));
    assert.ok(Math.abs(audio.spectrum()[64] - -88) < 0.05, `first tick ${audio.spectrum()[64]}`);
    for (let i = 0; i < 30; i++) deliver(tick(sine(64, 0.02)));
    assert.ok(Math.abs(audio.spectrum()[64] - -40.02) < 0.05, `settled ${audio.spectrum()[64]}`);
  });

  test('the transform matches a direct transform of a windowed noise', () => {
    const { audio, deliver } = loadBridge();
    let seed = 12345;
    const wave = Array.from({ length: N }, () => {
      seed = (seed * 1664525 + 1013904223) >>> 0;
      return seed / 4294967296 - 0.5;
    });
    deliver(tick(wave));
    const spec = audio.spectrum();
    for (const k of [0, 1, 7, 333, 512, 1000, 1023]) {
      let re = 0, im = 0;
      for (let i = 0; i < N; i++) {
        const x = wave[i] * (0.5 - 0.5 * Math.cos((2 * Math.PI * i) / (N - 1)));
        re += x * Math.cos((2 * Math.PI * k * i) / N);
        im -= x * Math.sin((2 * Math.PI * k * i) / N);
      }
      const db = 10 * Math.log10(((re * re + im * im) * 4) / (N * N) + 1e-14);
      const expected = 0.6 * -120 + 0.4 * db;
      assert.ok(Math.abs(spec[k] - expected) < 0.01, `bin ${k}: ${spec[k]} against ${expected}`);
    }
  });
});

describe('what is new for the page to draw', () => {
  test('wave() is a new array only while the samples or the spectrum change', () => {
    const { audio, deliver } = loadBridge();
    const silence = new Array(N).fill(0);
    const cases = [
      // [what arrives, ticks of it, whether the last of them brought a new array]
      ['a tone', sine(8, 0.5), 1, true],
      ['the same tone while its spectrum settles', sine(8, 0.5), 3, true],
      ['the same tone, settled', sine(8, 0.5), 40, false],
      ['silence after it', silence, 1, true],
      ['silence, settled', silence, 60, false],
      ['one sample moved', silence.map((v, i) => (i === 2047 ? 1e-3 : v)), 1, true],
    ];
    for (const [what, wave, times, fresh] of cases) {
      let before;
      for (let i = 0; i < times; i++) {
        before = audio.wave();
        deliver(tick(wave));
      }
      assert.equal(audio.wave() !== before, fresh, what);
      assert.deepEqual(Array.from(audio.wave()), Array.from(Float32Array.from(wave)), what);
    }
  });
});
