// What the browser edition's tests share: the fixed sequences, a Standard
// MIDI File writer for the plug-in's renderer, a reader for its float WAV
// files, and a local server for a freshly built edition.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { build } = require('../../tools/web/build.js');
const { serve } = require('../../tools/web/serve.js');

// 480 ticks a quarter at 120 beats a minute: a tick is 50 samples at 48 kHz,
// so every event falls on an exact sample, mostly inside a 128-sample quantum.
const TICK = 50;

const on = (tick, note, vel) => ({ tick, b: [0x90, note, vel] });
const cc = (tick, num, val) => ({ tick, b: [0xb0, num, val] });
const bend = (tick, value) => ({ tick, b: [0xe0, value & 0x7f, value >> 7] });

// Every instrument, both kinds of hit (black keys, the wheel), soft and hard,
// a choke on a ringing hit, a bend while hits ring, and an all-off.
const GROOVE = [
  on(0, 36, 100), on(0, 60, 90), on(37, 41, 70), on(80, 53, 127), on(81, 54, 110),
  on(130, 48, 60), on(173, 65, 100), on(211, 72, 127), on(240, 72, 40), on(262, 50, 90),
  cc(300, 1, 96), on(301, 43, 100), on(333, 61, 80), on(360, 76, 120), cc(390, 1, 0),
  bend(400, 12000), on(410, 45, 127), on(433, 58, 100), bend(470, 4000), on(480, 68, 90),
  bend(520, 8192), on(530, 37, 127), on(530, 44, 127), on(531, 57, 127), on(555, 73, 127),
  cc(600, 120, 0), on(610, 62, 100), on(640, 40, 85), on(700, 75, 110),
];

// Hard hits stacked on every instrument with the volume, strike and room
// turned up: well past the compressor's threshold and the limiter's ceiling.
const LOUD = [];
for (let i = 0; i < 12; i++) {
  for (const n of [36, 43, 50, 55, 62, 67, 74]) LOUD.push(on(i * 40 + (n % 7), n, 127));
}

// Settings the renderer takes as --set; values exact in single precision.
const LOUD_SETTINGS = { vol: 1, strike: 2, wet: 1, size: 0.75, ring: 1.5, velCurve: 1 };
const ODD_SETTINGS = { wet: 0.5, size: 0.5, vol: 0.625, pan: -0.25, dpan3: 0.75, dtune2: 3, dtune6: -2.5, ring: 0.75, vary: 1, bendRange: 7 };

function varLen(v) {
  const out = [v & 0x7f];
  while ((v >>= 7) > 0) out.unshift((v & 0x7f) | 0x80);
  return out;
}

function smf(events) {
  const body = [];
  let last = 0;
  for (const e of [...events].sort((a, b) => a.tick - b.tick)) {
    body.push(...varLen(e.tick - last), ...e.b);
    last = e.tick;
  }
  body.push(0, 0xff, 0x2f, 0);
  const n = body.length;
  return Buffer.from([
    0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 480 >> 8, 480 & 0xff,
    0x4d, 0x54, 0x72, 0x6b, n >>> 24, (n >>> 16) & 0xff, (n >>> 8) & 0xff, n & 0xff,
    ...body,
  ]);
}

// The same events at their sample frames, in the order the renderer plays them.
function timed(events) {
  return events.map((e, i) => ({ at: e.tick * TICK, b: e.b, i }))
    .sort((a, b) => a.at - b.at || a.i - b.i)
    .map(({ at, b }) => ({ at, b }));
}

// Channels of a 32-bit float WAV file as Float32Arrays.
function readWav(file) {
  const buf = fs.readFileSync(file);
  if (buf.toString('latin1', 0, 4) !== 'RIFF' || buf.toString('latin1', 8, 12) !== 'WAVE') throw new Error(`${file}: not a WAV file`);
  let channels = 0, rate = 0, format = 0, data = null;
  for (let p = 12; p + 8 <= buf.length;) {
    const id = buf.toString('latin1', p, p + 4), size = buf.readUInt32LE(p + 4);
    if (id === 'fmt ') {
      format = buf.readUInt16LE(p + 8);
      channels = buf.readUInt16LE(p + 10);
      rate = buf.readUInt32LE(p + 12);
    } else if (id === 'data') {
      data = buf.subarray(p + 8, p + 8 + size);
    }
    p += 8 + size + (size & 1);
  }
  if (format !== 3 || !data) throw new Error(`${file}: not 32-bit float`);
  const frames = data.length / 4 / channels;
  const out = Array.from({ length: channels }, () => new Float32Array(frames));
  for (let i = 0; i < frames; i++) {
    for (let c = 0; c < channels; c++) out[c][i] = data.readFloatLE((i * channels + c) * 4);
  }
  return { rate, channels: out };
}

// Renders events with the plug-in's renderer; extra options such as --dry.
function render(renderer, events, settings, extra = [], tail = 1.5) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vellumet-web-'));
  try {
    const mid = path.join(dir, 'in.mid'), wav = path.join(dir, 'out.wav');
    fs.writeFileSync(mid, smf(events));
    const sets = Object.entries(settings).flatMap(([k, v]) => ['--set', `${k}=${v}`]);
    execFileSync(renderer, ['--rate', '48000', '--block', '128', '--tail', String(tail), ...sets, ...extra, mid, wav]);
    return readWav(wav);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Builds the edition into a fresh folder and serves it on a free port.
async function servedEdition() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vellumet-edition-'));
  build(path.join(dir, 'web'));
  const server = await serve(path.join(dir, 'web'), 0);
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    async close() {
      server.closeAllConnections();
      await new Promise((r) => server.close(r));
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Runs in the page before its scripts: counts the audio contexts it makes,
// and takes Web MIDI away when asked, as a browser without it would be.
function instrument(opts) {
  window.__contexts = [];
  const Real = window.AudioContext;
  window.AudioContext = function (...args) {
    const ctx = new Real(...args);
    window.__contexts.push(ctx);
    return ctx;
  };
  window.AudioContext.prototype = Real.prototype;
  if (opts.noMidi) delete Navigator.prototype.requestMIDIAccess;
}

// Opens the edition in a fresh browser context; every request is recorded,
// so that a test can tell that none left the edition's own origin.
async function openEdition(browser, url, opts = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 700 } });
  await context.addInitScript(instrument, { noMidi: !!opts.noMidi });
  const page = await context.newPage();
  const requests = [];
  const errors = [];
  page.on('request', (r) => requests.push(r.url()));
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.goto(url + 'index.html');
  return {
    page,
    requests,
    errors,
    // Everything the audio object shows the page.
    audio: () => page.evaluate(() => {
      const A = VellumetAudio;
      const c = window.__contexts;
      return {
        native: A.native, started: A.started(), level: A.level(), rate: A.rate(),
        wave: !!A.wave(), spectrum: !!A.spectrum(),
        contexts: c.length, state: c.length ? c[c.length - 1].state : null,
      };
    }),
    close: () => context.close(),
  };
}

// CPU seconds used so far by this process's descendants (the browser's
// processes), from /proc: a render's cost apart from how busy the machine is.
function childCpuSeconds() {
  const tick = 100; // USER_HZ on Linux
  const parent = new Map(), cpu = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(pid), Number(f[1]));
      cpu.set(Number(pid), (Number(f[11]) + Number(f[12])) / tick);
    } catch (e) {
      // gone meanwhile
    }
  }
  const mine = (pid) => {
    for (let p = parent.get(pid); p; p = parent.get(p)) if (p === process.pid) return true;
    return false;
  };
  let sum = 0;
  for (const [pid, s] of cpu) if (mine(pid)) sum += s;
  return sum;
}

module.exports = { childCpuSeconds, openEdition, TICK, GROOVE, LOUD, LOUD_SETTINGS, ODD_SETTINGS, smf, timed, readWav, render, servedEdition };
