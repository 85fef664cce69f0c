// The page in a real browser engine, driven as a musician would, with a
// recording stand-in for the plug-in's side of the event bridge.
'use strict';

const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { launch, openPage, SHOTS } = require('./harness');

// The parameters in their fixed order with their defaults.
const DEFAULTS = {
  mute: 0, velCurve: 0.5, tune: 0, bendRange: 2, ring: 1, choke: 1, vary: 0.5, strike: 1, pan: 0,
  dpan0: 0, dpan1: -0.17, dpan2: -0.45, dpan3: 0.46, dpan4: 0.1, dpan5: 0.17, dpan6: -0.13,
  dtune0: 0, dtune1: 0, dtune2: 0, dtune3: 0, dtune4: 0, dtune5: 0, dtune6: 0,
  vol: 0.7, wet: 0.25, size: 0.3,
};
const SLIDER_LABELS = ['Velocity curve', 'Strike', 'Variation', 'Bend range', 'Ring time', 'Pan', 'Room', 'Room size', 'Volume'];
const DEFAULT_TEXTS = ['50%', '100%', '50%', '2.0 st', '1.00x', 'centre', '25%', '0.6 s', '70%'];
const STORE = 'vellumet-settings-v1';

// Where each instrument stands on the stage (CSS pixels of the page).
const INCH = [26, 18, 10, 8, 4, 3, 4.5];
const DEPTH = [0.3, 0.26, 1.15, 1.15, 1, 1, 0];
async function spot(h, i, dpan, dtune = 0) {
  const b = await h.box('#kitPic');
  const k = (0.3 * b.height) / 13;
  const r = (INCH[i] / 2) * k;
  const w = i === 6 ? r * 1.4 : r;
  const hh = r * 0.45 + (r * DEPTH[i]) / 2 + 6;
  const mx = b.width / 2 - w - 6, my = b.height / 2 - hh;
  return { x: b.x + b.width / 2 + dpan * mx, y: b.y + b.height / 2 - (dtune / 12) * my, w, hh, mx, my };
}

const near = (a, b, tol, what) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} is not near ${b}`);
const sine = (bin, amp) => Array.from({ length: 2048 }, (_, i) => amp * Math.sin((2 * Math.PI * bin * i) / 2048));
const tick = (viz, extra = {}) => ({ t: 'tick', level: 0.1, rate: 48000, viz, wave: sine(100, 0.5), ...extra });

let browser;
before(async () => { browser = await launch(); });
after(async () => { if (browser) await browser.close(); });

// Every page must run without script errors and without any request beyond its own files.
async function finish(h) {
  assert.deepEqual(h.errors, []);
  assert.deepEqual(h.stray, []);
  await h.close();
}

async function sliderTexts(h) {
  return h.page.$$eval('.row .val', (els) => els.map((e) => e.textContent));
}

async function knobTop(h, id) {
  return h.page.$eval(`#${id}`, (w) => w.firstChild.style.top);
}

async function openHelp(h) {
  await h.page.click('#helpBtn');
  assert.equal(await h.page.$eval('#help', (e) => e.hidden), false);
}

describe('start-up and the plug-in state', () => {
  test('opens by pinning tune and choke, then says ready, and shows the defaults', async () => {
    const h = await openPage(browser);
    assert.deepEqual(await h.sent(), [
      { t: 'set', k: 'tune', v: 0 },
      { t: 'set', k: 'choke', v: 1 },
      { t: 'ready' },
    ]);
    const page = h.page;
    assert.equal(await page.$eval('#splash', (e) => e.hidden), true);
    assert.equal(await page.$eval('#help', (e) => e.hidden), true);
    assert.equal(await h.text('#midi'), 'from the host');
    assert.equal(await page.$eval('#midiDot', (e) => e.classList.contains('on')), true);
    assert.equal(await h.text('#ver'), '1.0');
    assert.deepEqual(await page.$$eval('.row > span:first-child', (els) => els.map((e) => e.textContent)), SLIDER_LABELS);
    assert.deepEqual(await sliderTexts(h), DEFAULT_TEXTS);
    assert.deepEqual(await page.$$eval('#gDrum input', (els) => els.map((e) => [e.min, e.max, e.step])),
      [['0', '12', '0.03'], ['0.25', '2', '0.004375']]);
    // The knob is each wheel's very first node: the script moves firstChild.
    assert.deepEqual(await page.$$eval('.wheel', (ws) => ws.map((w) => w.firstChild.nodeName)), ['I', 'I']);
    assert.equal(await knobTop(h, 'wPitch'), '44%');
    assert.equal(await knobTop(h, 'wMod'), '88%');
    assert.equal(await page.$$eval('#keys .key', (k) => k.length), 41);
    assert.equal(await page.$$eval('#keys .key:not(.black)', (k) => k.length), 24);
    assert.deepEqual(await page.$$eval('#keys i', (k) => k.map((e) => e.textContent)), ['C2', 'C3', 'C4', 'C5']);
    // Each instrument's label spans its white keys: 3, 4, 3, 4, 3, 4 and 3 of 24.
    const labels = await page.$$eval('.klab', (k) => k.map((e) => [e.textContent, parseFloat(e.style.width)]));
    assert.deepEqual(labels.map((l) => l[0]),
      ['Low drum', 'Frame drum', 'Middle drum', 'Barrel drum', 'Tiny drum', 'Very small drum', 'Finger cymbals']);
    labels.forEach((l, i) => near(l[1], ((i % 2 ? 4 : 3) * 100) / 24, 1e-3, l[0]));
    assert.equal(await page.$$eval('.kc', (k) => k.map((e) => e.textContent).join('')), '');
    assert.equal(await page.evaluate((k) => localStorage.getItem(k), STORE), null);
    await finish(h);
  });

  test('a state message moves sliders, the mod wheel and the stage, and sends nothing back', async () => {
    const h = await openPage(browser);
    await h.clearSent();
    const p = {
      ...DEFAULTS, mute: 0.75, strike: 1.5, ring: 5, pan: -0.25, size: 1,
      dpan3: -1, dtune3: 12, Vol: 0.1, bogus: 3,
    };
    await h.deliver({ t: 'state', p });
    await h.frames();
    assert.deepEqual(await sliderTexts(h), ['50%', '150%', '50%', '2.0 st', '2.00x', 'L 25', '25%', '3.0 s', '70%']);
    assert.equal(await h.page.$eval('#gHit .row:nth-child(2) input', (e) => e.value), '1.5');
    assert.equal(await knobTop(h, 'wMod'), '22%');
    assert.deepEqual(await h.sent(), []);
    assert.equal(await h.page.evaluate((k) => localStorage.getItem(k), STORE), null);

    // The barrel drum now stands at the top left; a press there plays it, its old place is empty.
    const moved = await spot(h, 3, -1, 12);
    await h.page.mouse.click(Math.round(moved.x), Math.round(moved.y));
    const old = await spot(h, 3, 0.46, 0);
    await h.page.mouse.click(Math.round(old.x), Math.round(old.y));
    assert.deepEqual((await h.sent()).map((m) => [m.t, m.n]), [['on', 53]]);
    await finish(h);
  });

  test('a slider sends what it is moved to; a double-click restores its default', async () => {
    const h = await openPage(browser);
    await h.clearSent();
    const size = h.page.locator('#gOut .row:nth-child(3) input');
    await size.fill('1');
    assert.equal(await h.text('#gOut .row:nth-child(3) .val'), '3.0 s');
    await size.dblclick();
    const sent = await h.sent();
    // The room's two values always travel together, level first.
    assert.deepEqual(sent.slice(0, 2), [{ t: 'set', k: 'wet', v: 0.25 }, { t: 'set', k: 'size', v: 1 }]);
    assert.deepEqual(sent.slice(-2), [{ t: 'set', k: 'wet', v: 0.25 }, { t: 'set', k: 'size', v: 0.3 }]);
    assert.equal(await h.text('#gOut .row:nth-child(3) .val'), '0.6 s');
    assert.equal(JSON.parse(await h.page.evaluate((k) => localStorage.getItem(k), STORE)).size, 0.3);
    await finish(h);
  });

  test('opened in a plain browser, without the plug-in, the page still runs', async () => {
    const h = await openPage(browser, { bridge: false });
    const page = h.page;
    assert.deepEqual(await sliderTexts(h), DEFAULT_TEXTS);
    assert.equal(await page.$eval('[data-n="48"] .kc', (e) => e.textContent), 'A');
    const key = await h.box('[data-n="53"]');
    await page.mouse.click(Math.round(key.x + key.width / 2), Math.round(key.y + key.height / 2));
    await page.keyboard.press('a');
    await page.click('#helpBtn');
    await page.click('#reset');
    await h.frames(100);
    assert.equal(await h.text('#flash'), 'Defaults restored');
    await finish(h);
  });
});

describe('playing', () => {
  test('a key press plays its note at the velocity of the height pressed', async () => {
    const h = await openPage(browser);
    const kb = await h.box('#keys');
    const cases = [
      { n: 53, at: 0.5 }, // white key, middle
      { n: 54, at: 0.3 }, // black key
      { n: 60, at: 0.98 }, // near the bottom: hardest
      { n: 36, at: 0.004 }, // the very top: the softest allowed
    ];
    for (const c of cases) {
      await h.clearSent();
      const key = await h.box(`[data-n="${c.n}"]`);
      const x = Math.round(key.x + key.width / 2), y = Math.round(kb.y + c.at * kb.height);
      await h.page.mouse.click(x, y);
      const sent = await h.sent();
      assert.equal(sent.length, 1);
      assert.equal(sent[0].t, 'on');
      assert.equal(sent[0].n, c.n);
      near(sent[0].v, Math.max(0.08, (y - kb.y) / kb.height), 1e-3, `velocity of ${c.n}`);
      assert.equal(await h.page.$eval(`[data-n="${c.n}"]`, (e) => e.classList.contains('down')), true);
      await h.frames(130);
      assert.equal(await h.page.$eval(`[data-n="${c.n}"]`, (e) => e.classList.contains('down')), false);
    }
    await finish(h);
  });

  test('a glide plays each key it enters once', async () => {
    const h = await openPage(browser);
    const kb = await h.box('#keys');
    const y = Math.round(kb.y + 0.8 * kb.height); // below the black keys
    const centre = async (n) => { const b = await h.box(`[data-n="${n}"]`); return Math.round(b.x + b.width / 2); };
    await h.clearSent();
    await h.page.mouse.move(await centre(48), y);
    await h.page.mouse.down();
    await h.page.mouse.move(await centre(48) + 5, y, { steps: 3 }); // within the key: nothing more
    await h.page.mouse.move(await centre(52), y, { steps: 12 });
    await h.page.mouse.move(await centre(50), y, { steps: 8 });
    await h.page.mouse.up();
    await h.page.mouse.move(await centre(48), y, { steps: 8 }); // released: silent
    const sent = await h.sent();
    assert.deepEqual(sent.map((m) => m.n), [48, 50, 52, 50]);
    for (const m of sent) near(m.v, 0.8, 0.01, 'glide velocity');
    await finish(h);
  });

  test('the pitch wheel springs back with a bend of 0; the mod wheel stays where it is left', async () => {
    const h = await openPage(browser);
    const page = h.page;
    await h.clearSent();
    const pw = await h.box('#wPitch');
    const px = Math.round(pw.x + pw.width / 2);
    await page.mouse.move(px, Math.round(pw.y + 2));
    await page.mouse.down();
    assert.equal(await knobTop(h, 'wPitch'), '0%');
    await page.mouse.move(px, Math.round(pw.y + pw.height + 20));
    assert.equal(await knobTop(h, 'wPitch'), '88%');
    await page.mouse.up();
    assert.deepEqual(await h.sent(), [{ t: 'bend', v: 1 }, { t: 'bend', v: -1 }, { t: 'bend', v: 0 }]);
    assert.equal(await knobTop(h, 'wPitch'), '44%');

    await h.clearSent();
    const mw = await h.box('#wMod');
    const my = Math.round(mw.y + 0.06 * mw.height + 0.25 * 0.88 * mw.height);
    const expected = 1 - (my - mw.y - 0.06 * mw.height) / (0.88 * mw.height);
    await page.mouse.move(Math.round(mw.x + mw.width / 2), my);
    await page.mouse.down();
    await page.mouse.up();
    await page.mouse.move(Math.round(mw.x + mw.width / 2), Math.round(mw.y + mw.height - 2));
    const sent = await h.sent();
    assert.equal(sent.length, 1);
    assert.equal(sent[0].k, 'mute');
    near(sent[0].v, expected, 1e-6, 'mod wheel value');
    near(parseFloat(await knobTop(h, 'wMod')), (1 - expected) * 88, 1e-3, 'mod knob');
    assert.equal(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), STORE)).mute, sent[0].v);
    await finish(h);
  });

  test('computer keys play only outside the host', async () => {
    const standalone = await openPage(browser, { inDaw: false });
    const { page } = standalone;
    const played = async (keys) => {
      await standalone.clearSent();
      for (const k of keys) await page.keyboard.press(k);
      return (await standalone.sent()).filter((m) => m.t === 'on').map((m) => [m.n, m.v]);
    };
    assert.deepEqual(await played(['a']), [[48, 0.8]]);
    assert.deepEqual(await played(['Shift+A']), [[48, 0.35]]);
    assert.deepEqual(await played(['z', 'z', 'a']), [[36, 0.8]]);
    assert.deepEqual(await played(['x', 'x', 'x', 'x', ';']), [[76, 0.8]]);
    assert.equal(await page.$eval('[data-n="60"] .kc', (e) => e.textContent), 'A');
    assert.equal(await page.$eval('[data-n="76"] .kc', (e) => e.textContent), ';');
    assert.equal(await page.$eval('[data-n="48"] .kc', (e) => e.textContent), '');

    // Held down, a key plays once however long the repeat runs.
    await standalone.clearSent();
    await page.keyboard.down('s');
    await page.keyboard.down('s');
    await page.keyboard.down('s');
    await page.keyboard.up('s');
    assert.deepEqual((await standalone.sent()).map((m) => m.n), [62]);
    await finish(standalone);

    const inHost = await openPage(browser);
    await inHost.clearSent();
    for (const k of ['a', 'z', 'a', ';']) await inHost.page.keyboard.press(k);
    assert.deepEqual(await inHost.sent(), []);
    assert.equal(await inHost.page.$$eval('.kc', (k) => k.map((e) => e.textContent).join('')), '');
    await finish(inHost);
  });

  test('Escape, the close button and the backdrop hide the help; the card does not', async () => {
    const h = await openPage(browser);
    const page = h.page;
    const hidden = () => page.$eval('#help', (e) => e.hidden);
    await openHelp(h);
    await page.keyboard.press('Escape');
    assert.equal(await hidden(), true);
    await openHelp(h);
    await page.click('#helpClose');
    assert.equal(await hidden(), true);
    await openHelp(h);
    await page.click('#help h2');
    assert.equal(await hidden(), false);
    await page.mouse.click(3, 3);
    assert.equal(await hidden(), true);
    await finish(h);
  });
});

describe('the stage', () => {
  test('a press plays the instrument under it, harder lower down', async () => {
    const h = await openPage(browser);
    const barrel = await spot(h, 3, DEFAULTS.dpan3);
    const frame = await spot(h, 1, DEFAULTS.dpan1);
    const kit = await h.box('#kitPic');
    const cases = [
      { what: 'barrel centre', x: barrel.x, y: barrel.y, n: 53, v: (y) => 0.55 + (0.45 * (y - barrel.y)) / barrel.hh },
      { what: 'barrel bottom edge', x: barrel.x, y: barrel.y + barrel.hh - 0.5, n: 53, v: (y) => 0.55 + (0.45 * (y - barrel.y)) / barrel.hh },
      // Off its centre, clear of the cymbals that stand on it.
      { what: 'frame drum with Shift', x: frame.x - 0.6 * frame.w, y: frame.y, shift: true, n: 42, v: () => 0.55 },
      { what: 'empty corner', x: kit.x + 3, y: kit.y + 3 },
    ];
    for (const c of cases) {
      await h.clearSent();
      const x = Math.round(c.x), y = Math.round(c.y);
      if (c.shift) await h.page.keyboard.down('Shift');
      await h.page.mouse.click(x, y);
      if (c.shift) await h.page.keyboard.up('Shift');
      const sent = await h.sent();
      if (!c.n) { assert.deepEqual(sent, [], c.what); continue; }
      assert.equal(sent.length, 1, c.what);
      assert.equal(sent[0].n, c.n, c.what);
      near(sent[0].v, Math.min(1, c.v(y)), 0.02, c.what);
    }

    // All on the centre cross: the smallest, drawn on top, takes the press.
    const centred = {};
    for (let i = 0; i < 7; i++) { centred['dpan' + i] = 0; centred['dtune' + i] = 0; }
    await h.deliver({ t: 'state', p: centred });
    await h.clearSent();
    await h.page.mouse.click(Math.round(kit.x + kit.width / 2), Math.round(kit.y + kit.height / 2));
    assert.deepEqual((await h.sent()).map((m) => m.n), [65]);
    await finish(h);
  });

  test('a hit glows and fades, faster when damped, and its ripples pass', async () => {
    const h = await openPage(browser);
    const page = h.page;
    await h.frames();
    await page.$eval('#kitPic', (c) => { window.__calm = c.getContext('2d').getImageData(0, 0, c.width, c.height).data; });
    // How much the picture around an instrument differs from the picture before any hit.
    const changed = async (i) => {
      const s = await spot(h, i, DEFAULTS['dpan' + i]);
      const kit = await h.box('#kitPic');
      return page.$eval('#kitPic', (c, [x0, x1]) => {
        const now = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let sum = 0;
        for (let y = 0; y < c.height; y++) {
          for (let x = Math.max(0, x0); x <= Math.min(c.width - 1, x1); x++) {
            for (let j = 0; j < 4; j++) sum += Math.abs(now[(y * c.width + x) * 4 + j] - window.__calm[(y * c.width + x) * 4 + j]);
          }
        }
        return sum;
      }, [Math.round(s.x - kit.x - s.w - 30), Math.round(s.x - kit.x + s.w + 30)]);
    };
    const kb = await h.box('#keys');
    for (const [n, at] of [[53, 0.8], [49, 0.3]]) { // barrel, white key; middle drum, black key
      const key = await h.box(`[data-n="${n}"]`);
      await page.mouse.click(Math.round(key.x + key.width / 2), Math.round(kb.y + at * kb.height));
    }
    await h.frames(100);
    assert.ok(await changed(3) > 0, 'the barrel drum glows');
    assert.ok(await changed(2) > 0, 'the middle drum glows');
    // Two seconds on, the open hit still glows faintly; the damped one and all ripples are gone.
    await h.frames(2000);
    assert.ok(await changed(3) > 0, 'the barrel drum still glows');
    assert.equal(await changed(2), 0, 'the middle drum is calm again');
    await finish(h);
  });

  test('a drag moves and tunes only once it leaves the dead zone', async () => {
    const h = await openPage(browser);
    const page = h.page;
    const s = await spot(h, 3, DEFAULTS.dpan3);
    const x0 = Math.round(s.x), y0 = Math.round(s.y);
    const cases = [
      { dx: 3, dy: 3, moves: false },
      { dx: 0, dy: -3, moves: false },
      { dx: 4, dy: 0, moves: true },
      { dx: 0, dy: -4, moves: true },
    ];
    for (const c of cases) {
      // Each case starts from the default place.
      await h.deliver({ t: 'state', p: { dpan3: DEFAULTS.dpan3, dtune3: 0 } });
      await h.clearSent();
      await page.mouse.move(x0, y0);
      await page.mouse.down();
      await page.mouse.move(x0 + c.dx, y0 + c.dy);
      await page.mouse.up();
      const sent = await h.sent();
      assert.equal(sent[0].t, 'on');
      assert.equal(sent[0].n, 53);
      if (!c.moves) { assert.equal(sent.length, 1, `${c.dx},${c.dy} stays`); continue; }
      assert.deepEqual(sent.slice(1).map((m) => m.k), ['dpan3', 'dtune3']);
      near(sent[1].v, DEFAULTS.dpan3 + c.dx / s.mx, 1e-3, 'pan');
      near(sent[2].v, (-c.dy / s.my) * 12, 1e-3, 'tuning');
    }

    // Far up and to the right: tuning stops at +12 and stays there beyond.
    await h.clearSent();
    await page.mouse.move(x0, y0);
    await page.mouse.down();
    await page.mouse.move(x0 + 30, y0 - Math.ceil(s.my) - 5, { steps: 5 });
    await h.frames(); // the label is drawn while dragging
    await page.mouse.move(x0 + 30, y0 - Math.ceil(s.my) - 40);
    await page.mouse.up();
    const sets = (await h.sent()).filter((m) => m.t === 'set');
    const last = (k) => sets.filter((m) => m.k === k).pop().v;
    near(last('dpan3'), DEFAULTS.dpan3 + 30 / s.mx, 1e-3, 'pan after drag');
    assert.equal(last('dtune3'), 12);
    const stored = JSON.parse(await page.evaluate((k) => localStorage.getItem(k), STORE));
    assert.equal(stored.dtune3, 12);
    await finish(h);
  });
});

// Pixels of a canvas that are close to a colour, as [x, y] pairs.
async function pixels(h, id, rgb) {
  return h.page.$eval(`#${id}`, (c, want) => {
    const img = c.getContext('2d').getImageData(0, 0, c.width, c.height);
    const out = [];
    for (let y = 0; y < c.height; y++) {
      for (let x = 0; x < c.width; x++) {
        const o = (y * c.width + x) * 4;
        const d = Math.abs(img.data[o] - want[0]) + Math.abs(img.data[o + 1] - want[1]) + Math.abs(img.data[o + 2] - want[2]);
        if (img.data[o + 3] > 160 && d < 60) out.push([x, y]);
      }
    }
    return { w: c.width, h: c.height, at: out };
  }, rgb);
}

describe('display and tools', () => {
  test('ticks draw the spectrum and the waveform and fill the info fields', async () => {
    const h = await openPage(browser);
    await openHelp(h);
    await h.frames();
    assert.deepEqual((await pixels(h, 'spec', [0xe8, 0xc2, 0x7a])).at, [], 'nothing drawn before a tick');
    assert.equal(await h.text('#which'), '-');

    // A sine of amplitude 0.5 on bin 100 (about 2344 Hz at 48 kHz) is -12 dB there.
    for (let i = 0; i < 20; i++) await h.deliver(tick([3, 120, 74, 0.25, 2, 0, 6, 0]));
    await h.frames();
    const spec = await pixels(h, 'spec', [0xe8, 0xc2, 0x7a]);
    const peakX = (spec.w * Math.log((100 * 48000) / 2048 / 40)) / Math.log(400);
    const top = spec.at.reduce((a, p) => (p[1] < a[1] ? p : a), [0, 1e9]);
    near(top[0], peakX, 2, 'peak column');
    near(top[1], spec.h * (1 - (120 - 12.04) / 120), 2.5, 'peak height');
    // Away from the tone the level is below -120 dB: drawn outside the canvas.
    assert.deepEqual(spec.at.filter((p) => Math.abs(p[0] - peakX) > 25), []);

    const scope = await pixels(h, 'scope', [0xc9, 0xa3, 0x6a]);
    const ys = scope.at.map((p) => p[1]);
    near(Math.min(...ys), scope.h / 2 - 0.5 * scope.h * 0.9, 2, 'waveform crest');
    near(Math.max(...ys), scope.h / 2 + 0.5 * scope.h * 0.9, 2, 'waveform trough');
    const xs = scope.at.map((p) => p[0]);
    assert.ok(Math.min(...xs) <= 1 && Math.max(...xs) >= scope.w - 3, 'waveform spans the width');

    assert.equal(await h.text('#counts'), '3 of 16 hits');
    assert.equal(await h.text('#load'), '25% (peak 25%)');
    assert.equal(await h.text('#which'), 'Finger cymbals, fitted hit 3 of 10 (crunched)');
    await h.deliver(tick([1, 10, 53, 0.1, 5, 0, 3, 0]));
    await h.frames();
    assert.equal(await h.text('#load'), '10% (peak 25%)');
    assert.equal(await h.text('#which'), 'Barrel drum, fitted hit 6 of 24 (open)');
    await h.deliver(tick([1, 10, 53, 0.1, -1, 0, 3, 0]));
    await h.frames();
    assert.equal(await h.text('#which'), 'Barrel drum, fitted hit 6 of 24 (open)', 'no hit yet keeps the text');

    // With the help closed the fields keep their text.
    await h.page.keyboard.press('Escape');
    await h.deliver(tick([9, 10, 53, 1.25, 0, 0, 0, 0]));
    await h.frames();
    assert.equal(await h.text('#counts'), '1 of 16 hits');
    await openHelp(h);
    await h.frames();
    assert.equal(await h.text('#load'), '125% (peak 125%)');
    await finish(h);
  });

  test('Copy settings sends the six-line text and flashes', async () => {
    const cases = [
      {
        rate: 48000,
        state: null,
        text: 'Vellumet 1.0\n' +
          'velocity curve 50% | strike 100% | variation 50%\n' +
          'bend range 2.0 st | ring time 1.00x\n' +
          'pan centre | room 25% | room size 0.6 s | volume 70%\n' +
          'MIDI none | 48000 Hz | load peak 3%\n' +
          'Notes: ',
      },
      {
        rate: 44100,
        state: { velCurve: 0.005, strike: 2, vary: 0, bendRange: 12, ring: 0.25, pan: 0.333, wet: 1, size: 1, vol: 0 },
        text: 'Vellumet 1.0\n' +
          'velocity curve 1% | strike 200% | variation 0%\n' +
          'bend range 12.0 st | ring time 0.25x\n' +
          'pan R 33 | room 100% | room size 3.0 s | volume 0%\n' +
          'MIDI none | 44100 Hz | load peak 3%\n' +
          'Notes: ',
      },
    ];
    for (const c of cases) {
      const h = await openPage(browser);
      if (c.state) await h.deliver({ t: 'state', p: c.state });
      await h.deliver(tick([0, 0, -1, 0.03, -1, 0, 3, 0], { rate: c.rate }));
      await openHelp(h);
      await h.clearSent();
      await h.page.click('#copy');
      assert.deepEqual(await h.sent(), [{ t: 'copy', text: c.text }]);
      assert.equal(await h.text('#flash'), 'Settings copied');
      assert.equal(await h.page.$eval('#flash', (e) => e.classList.contains('show')), true);
      await h.frames(1700);
      assert.equal(await h.page.$eval('#flash', (e) => e.classList.contains('show')), true);
      await h.frames(150);
      assert.equal(await h.page.$eval('#flash', (e) => e.classList.contains('show')), false);
      await finish(h);
    }
  });

  test('Revert to defaults sends every default and puts everything back', async () => {
    const h = await openPage(browser);
    const page = h.page;
    const away = { mute: 1, tune: 5, choke: 0.3, strike: 0.2, pan: 0.8, dpan3: -0.9, dtune3: 7, vol: 0.1, wet: 0.9, size: 0.8 };
    await h.deliver({ t: 'state', p: { ...DEFAULTS, ...away } });
    await openHelp(h);
    await h.clearSent();
    await page.click('#reset');

    const expected = [];
    for (const [k, v] of Object.entries(DEFAULTS)) {
      if (k === 'wet') expected.push({ t: 'set', k: 'wet', v }, { t: 'set', k: 'size', v: away.size });
      else if (k === 'size') expected.push({ t: 'set', k: 'wet', v: DEFAULTS.wet }, { t: 'set', k: 'size', v });
      else expected.push({ t: 'set', k, v });
    }
    assert.deepEqual(await h.sent(), expected);
    assert.deepEqual(await sliderTexts(h), DEFAULT_TEXTS);
    assert.equal(await knobTop(h, 'wMod'), '88%');
    assert.deepEqual(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), STORE)), DEFAULTS);
    assert.equal(await h.text('#flash'), 'Defaults restored');

    // The barrel drum is back at its default place.
    await page.keyboard.press('Escape');
    await h.clearSent();
    const s = await spot(h, 3, DEFAULTS.dpan3);
    await page.mouse.click(Math.round(s.x), Math.round(s.y));
    assert.deepEqual((await h.sent()).map((m) => m.n), [53]);
    await finish(h);
  });
});

describe('drawing only what changed', () => {
  test('an idle page draws nothing for a second; a tick, a hit and a resize draw again', async () => {
    const h = await openPage(browser);
    const page = h.page;
    // Count every canvas operation and every animation frame asked for.
    await page.evaluate(() => {
      window.__draws = 0;
      window.__frames = 0;
      for (const name of ['clearRect', 'fill', 'stroke', 'fillText', 'drawImage']) {
        const f = CanvasRenderingContext2D.prototype[name];
        CanvasRenderingContext2D.prototype[name] = function (...a) { window.__draws++; return f.apply(this, a); };
      }
      const raf = window.requestAnimationFrame;
      window.requestAnimationFrame = (fn) => { window.__frames++; return raf(fn); };
    });
    const counts = () => page.evaluate(() => ({ draws: window.__draws, frames: window.__frames }));
    const silence = tick([0, 0, 0, 0.01, -1, 0, 0, 0], { level: 0, wave: new Array(2048).fill(0) });
    // The editor's ticks, every 33 ms, with the clock running between them.
    const ticks = async (ms, m) => {
      for (let t = 0; t < ms; t += 33) {
        await h.deliver(m);
        await h.frames(33);
      }
    };

    // Silence after a tone: drawn while the spectrum falls, then not at all.
    await ticks(300, tick([1, 0, 0, 0.01, -1, 0, 0, 0]));
    await ticks(1500, silence);
    let before = await counts();
    await ticks(1000, silence);
    assert.deepEqual(await counts(), before, 'an idle second with ticks of silence');
    await h.frames(1000);
    assert.deepEqual(await counts(), before, 'an idle second without ticks');

    const cases = [
      ['a tick with sound', () => h.deliver(tick([1, 0, 0, 0.01, -1, 0, 0, 0], { wave: sine(30, 0.2) }))],
      ['a press on a key', async () => {
        const key = await h.box('[data-n="53"]');
        await page.mouse.click(Math.round(key.x + key.width / 2), Math.round(key.y + 0.8 * key.height));
      }],
      ['a state that moves an instrument', () => h.deliver({ t: 'state', p: { dpan2: 0.5 } })],
      ['a resize', async () => {
        // The page hears of it at its next rendering step: wait for that.
        const heard = page.evaluate(() => new Promise((resolve) => window.addEventListener('resize', () => resolve(), { once: true })));
        await page.setViewportSize({ width: 1200, height: 700 });
        await heard;
      }],
    ];
    for (const [what, act] of cases) {
      before = await counts();
      await act();
      await h.frames(50);
      assert.ok((await counts()).draws > before.draws, what + ' draws');
      // Once a hit's glow (an open hit's lasts some four seconds) and its
      // ripples have passed, the page is still again.
      await h.frames(6000);
      before = await counts();
      await h.frames(1000);
      assert.deepEqual(await counts(), before, 'still again after ' + what);
    }
    await finish(h);
  });
});

describe('layout', () => {
  test('narrow windows: one-column top and no credits up to 1000 px, one-column help at 900 px', async () => {
    const h = await openPage(browser);
    const page = h.page;
    await openHelp(h);
    const columns = (sel) => page.$eval(sel, (e) => getComputedStyle(e).gridTemplateColumns.split(' ').length);
    const cases = [
      { width: 1001, top: 2, footer: 3, credits: true, help: 3 },
      { width: 1000, top: 1, footer: 2, credits: false, help: 3 },
      { width: 901, top: 1, footer: 2, credits: false, help: 3 },
      { width: 900, top: 1, footer: 2, credits: false, help: 1 },
    ];
    for (const c of cases) {
      await page.setViewportSize({ width: c.width, height: 700 });
      assert.equal(await columns('.top'), c.top, `top at ${c.width}`);
      assert.equal(await columns('footer'), c.footer, `footer at ${c.width}`);
      assert.equal(await columns('.cols'), c.help, `help at ${c.width}`);
      assert.equal(await page.isVisible('.tail'), c.credits, `credits at ${c.width}`);
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth) <= c.width, `no sideways scroll at ${c.width}`);
      const kit = await h.box('#kitPic'), graphs = await h.box('.graphs'), main = await h.box('main');
      if (c.top === 1) {
        assert.ok(graphs.y >= kit.y + kit.height, `graphs below the picture at ${c.width}`);
        near(kit.width, main.width - 40, 1, `picture spans the width at ${c.width}`);
      } else {
        assert.ok(graphs.x >= kit.x + kit.width, `graphs beside the picture at ${c.width}`);
      }
    }
    await finish(h);
  });

  test('screenshots at 1280x700, 900x640 and at pixel ratio 2', async () => {
    fs.mkdirSync(SHOTS, { recursive: true });
    const sizes = [
      { name: 'page-1280x700', width: 1280, height: 700, dpr: 1 },
      { name: 'page-900x640', width: 900, height: 640, dpr: 1 },
      { name: 'page-1280x700-dpr2', width: 1280, height: 700, dpr: 2 },
    ];
    for (const s of sizes) {
      const h = await openPage(browser, s);
      await h.deliver({ t: 'state', p: { ...DEFAULTS, mute: 0.3 } });
      for (let i = 0; i < 8; i++) await h.deliver(tick([4, 300, 53, 0.12, 5, 0.3, 3, 0], { wave: sine(60, 0.3) }));
      const kb = await h.box('#keys');
      for (const n of [53, 62, 72]) {
        const key = await h.box(`[data-n="${n}"]`);
        await h.page.mouse.click(Math.round(key.x + key.width / 2), Math.round(kb.y + 0.85 * kb.height));
      }
      await h.frames(100);
      await h.page.screenshot({ path: path.join(SHOTS, s.name + '.png') });

      // The help with its info filled in, and the flash above it once faded in.
      await openHelp(h);
      await h.frames();
      await h.page.click('#copy');
      await h.page.waitForFunction(() => getComputedStyle(document.getElementById('flash')).opacity === '1');
      await h.page.screenshot({ path: path.join(SHOTS, s.name + '-help.png') });
      await finish(h);
    }
  });
});
