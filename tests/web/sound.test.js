// The browser edition makes the plug-in's sound: fixed sequences rendered by
// the worklet in Chromium's OfflineAudioContext at 48000 Hz, quanta of 128,
// against the plug-in's renderer with --block 128 on the same MIDI and
// settings. On demand (VELLUMET_WEB_BENCH=1), also how much CPU the worklet
// takes: a measurement to read, never a pass or fail.
'use strict';

const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launch } = require('../page/harness');
const S = require('./support');

const RENDERER = process.env.VELLUMET_RENDER;
const CHAIN_TOLERANCE = 1e-4;
const ENGINE_TOLERANCE = 1e-6;
const CEILING = Math.fround(0.8912509);
const LOOKAHEAD = 72; // the limiter's look-ahead at 48000 Hz, which the renderer drops

let browser, edition, page;
before(async () => {
  assert.ok(RENDERER, 'VELLUMET_RENDER must name the vellumet-render program');
  edition = await S.servedEdition();
  browser = await launch();
  page = await browser.newPage();
  await page.goto(edition.url + 'index.html');
});
after(async () => {
  if (browser) await browser.close();
  if (edition) await edition.close();
});

// Renders in the page's own OfflineAudioContext with the edition's worklet,
// starting as an offline render of the plug-in does (the whole room from the
// first sample). Returns the two channels and the time the render took.
async function renderInBrowser({ events, settings = {}, dry = false, frames }) {
  const r = await page.evaluate(async (o) => {
    const dsp = vellumetOutput();
    const size = o.settings.size === undefined ? 0.3 : o.settings.size;
    const ctx = new OfflineAudioContext(2, o.frames, 48000);
    await ctx.audioWorklet.addModule('js/vellumet-worklet.js');
    const node = new AudioWorkletNode(ctx, 'vellumet', {
      numberOfInputs: 0,
      outputChannelCount: [2],
      processorOptions: {
        params: o.settings,
        offline: true,
        dry: o.dry,
        midi: o.midi,
        room: o.dry ? null : dsp.roomConvolver(dsp.roomResponse(Math.fround(size), 48000)),
      },
    });
    node.connect(ctx.destination);
    const t0 = performance.now();
    const buf = await ctx.startRendering();
    const ms = performance.now() - t0;
    const b64 = (a) => {
      const bytes = new Uint8Array(a.buffer);
      let s = '';
      for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      return btoa(s);
    };
    return { ms, channels: [b64(buf.getChannelData(0)), b64(buf.getChannelData(1))] };
  }, { settings, dry, frames, midi: S.timed(events) });
  const channels = r.channels.map((s) => {
    const b = Buffer.from(s, 'base64');
    return new Float32Array(b.buffer, b.byteOffset, b.length / 4);
  });
  return { ms: r.ms, channels };
}

// The largest difference, sample by sample, the browser's output taken from
// `shift` samples on.
function compare(ref, got, shift) {
  let worst = 0, at = -1;
  for (let c = 0; c < 2; c++) {
    const a = ref[c], b = got[c];
    for (let i = 0; i < a.length; i++) {
      const d = Math.abs(b[i + shift] - a[i]);
      if (!(d <= worst)) { worst = d; at = i; }
    }
  }
  return { worst, at };
}

const peakOf = (chs) => chs.reduce((p, ch) => ch.reduce((q, v) => Math.max(q, Math.abs(v)), p), 0);

describe('the worklet against the plug-in\'s renderer', () => {
  const cases = [
    { name: 'the groove at the defaults', events: S.GROOVE, settings: {} },
    { name: 'the groove with panned, tuned, bent and wetter settings', events: S.GROOVE, settings: S.ODD_SETTINGS },
    { name: 'hard hits stacked, everything turned up', events: S.LOUD, settings: S.LOUD_SETTINGS },
  ];
  for (const c of cases) {
    test(`${c.name}: within ${CHAIN_TOLERANCE} through room, compressor, gain and limiter`, async (t) => {
      const ref = S.render(RENDERER, c.events, c.settings).channels;
      const got = await renderInBrowser({ events: c.events, settings: c.settings, frames: ref[0].length + LOOKAHEAD });
      const { worst, at } = compare(ref, got.channels, LOOKAHEAD);
      t.diagnostic(`largest difference ${worst.toExponential(2)} at sample ${at}`);
      assert.ok(peakOf(ref) > 0.3, 'the sequence must actually sound');
      assert.ok(worst <= CHAIN_TOLERANCE, `differs by ${worst} at sample ${at}`);
      // The first samples are the limiter's delay line, still silent.
      for (const ch of got.channels) assert.ok(ch.subarray(0, LOOKAHEAD).every((v) => v === 0));
      assert.ok(peakOf(got.channels) <= CEILING, 'over -1 dBFS');
    });
  }

  test(`the engine alone (--dry): within ${ENGINE_TOLERANCE}`, async (t) => {
    for (const c of [{ events: S.GROOVE, settings: {} }, { events: S.LOUD, settings: S.LOUD_SETTINGS }]) {
      const ref = S.render(RENDERER, c.events, c.settings, ['--dry']).channels;
      const got = await renderInBrowser({ events: c.events, settings: c.settings, dry: true, frames: ref[0].length });
      const { worst, at } = compare(ref, got.channels, 0);
      t.diagnostic(`largest difference ${worst.toExponential(2)} at sample ${at}`);
      assert.ok(worst <= ENGINE_TOLERANCE, `differs by ${worst} at sample ${at}`);
    }
  });

  test('the loud sequence is held at -1 dBFS: the engine alone goes far over it', async () => {
    const dry = S.render(RENDERER, S.LOUD, S.LOUD_SETTINGS, ['--dry']).channels;
    const got = await renderInBrowser({ events: S.LOUD, settings: S.LOUD_SETTINGS, frames: dry[0].length + LOOKAHEAD });
    assert.ok(peakOf(dry) > 4 * CEILING, `the engine alone peaks at only ${peakOf(dry)}`);
    const peak = peakOf(got.channels);
    assert.ok(peak <= CEILING && peak > 0.99 * CEILING, `peak ${peak}`);
  });
});

test("the worklet's CPU cost (benchmark, on demand)", { skip: !process.env.VELLUMET_WEB_BENCH && 'set VELLUMET_WEB_BENCH=1 to measure' }, async (t) => {
  // Thirty seconds of steady playing on every instrument, in the largest room.
  const seconds = 30;
  const events = [];
  for (let tick = 0; tick < seconds * 960 - 1000; tick += 40) events.push({ tick, b: [0x90, 36 + ((tick / 40) * 7) % 41, 70 + (tick % 57)] });
  const settings = { size: 1, wet: 0.5 };
  const frames = seconds * 48000;
  const measure = async (dry) => {
    const before = S.childCpuSeconds();
    const r = await renderInBrowser({ events, settings, frames, dry });
    return { wall: r.ms / 1000, cpu: S.childCpuSeconds() - before };
  };
  const full = await measure(false);
  const engine = await measure(true);
  const pct = (x) => `${(100 * x / seconds).toFixed(1)} %`;
  t.diagnostic(`${seconds} s at 48000 Hz, whole worklet: ${pct(full.cpu)} of one core in CPU time, rendered in ${full.wall.toFixed(2)} s ` +
    `(${(seconds / full.wall).toFixed(1)}x real time); engine alone: ${pct(engine.cpu)}, ${engine.wall.toFixed(2)} s`);
});
