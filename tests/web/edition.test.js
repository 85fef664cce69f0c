// The browser edition as a visitor meets it: built, served over http from
// this machine, and played in the system's Chromium.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launch } = require('../page/harness');
const { openEdition, servedEdition } = require('./support');

const CEILING = Math.fround(0.8912509);
const STORE = 'vellumet-settings-v1';

let browser, edition;
before(async () => {
  edition = await servedEdition();
  browser = await launch();
});
after(async () => {
  if (browser) await browser.close();
  if (edition) await edition.close();
});

// Every page runs without script errors and asks for nothing beyond its origin.
async function finish(h) {
  assert.deepEqual(h.errors, []);
  assert.deepEqual(h.requests.filter((u) => !u.startsWith(edition.url)), []);
  await h.close();
}

// Waits for the audio object to show something, as the page's frames would.
async function until(h, what, ok, ms = 5000) {
  const end = Date.now() + ms;
  for (;;) {
    const a = await h.audio();
    if (ok(a)) return a;
    if (Date.now() > end) assert.fail(`${what}: ${JSON.stringify(a)}`);
    await h.page.waitForTimeout(50);
  }
}

// The info field that names the last hit, filled from the worklet's display
// values on every tick while the help is open.
async function lastHit(h, instrument) {
  await h.page.evaluate(() => { document.getElementById('which').textContent = '-'; });
  await h.page.waitForFunction((name) => document.getElementById('which').textContent.startsWith(name + ','), instrument, { timeout: 5000 })
    .catch(() => {});
  return h.page.$eval('#which', (e) => e.textContent);
}

async function openHelp(h) {
  if (await h.page.$eval('#help', (e) => e.hidden)) await h.page.click('#helpBtn');
}

async function clickKey(h, n) {
  const b = await h.page.locator(`[data-n="${n}"]`).boundingBox();
  await h.page.mouse.click(Math.round(b.x + b.width / 2), Math.round(b.y + b.height * 0.8));
}

test('opens silent, not native, and says how the sound starts; a click starts it', async () => {
  const h = await openEdition(browser, edition.url);
  await h.page.waitForTimeout(300);
  const idle = await h.audio();
  assert.equal(idle.native, false);
  assert.equal(idle.started, false);
  assert.equal(idle.contexts, 0, 'no audio context before a gesture');
  assert.equal(idle.wave, false);
  assert.equal(await h.page.$eval('#splash', (e) => e.hidden), false);
  assert.equal(await h.page.$eval('#gesture', (e) => e.textContent), 'The sound starts with your first click or key.');

  // Anywhere on the splash, not only its button.
  await h.page.mouse.click(40, 650);
  const a = await until(h, 'the sound never started', (x) => x.started && x.wave && x.spectrum);
  assert.equal(a.contexts, 1);
  assert.equal(a.state, 'running');
  assert.equal(await h.page.$eval('#splash', (e) => e.hidden), true);
  await finish(h);
});

test('without Web MIDI it says so; a computer key and an on-screen key play their instruments', async () => {
  const h = await openEdition(browser, edition.url, { noMidi: true });
  assert.equal(await h.page.$eval('#midi', (e) => e.textContent), 'not available in this browser');

  // The key is the first gesture: it starts the sound and its hit waits for it.
  await h.page.keyboard.press('a'); // note 48
  await until(h, 'the first key was not heard', (x) => x.started && x.level > 0.01);
  await openHelp(h);
  assert.match(await lastHit(h, 'Middle drum'), /^Middle drum, fitted hit \d+ of \d+ \(open\)$/);

  await h.page.keyboard.press('Escape');
  await clickKey(h, 66); // F#4: a black key, the second kind
  await openHelp(h);
  assert.match(await lastHit(h, 'Very small drum'), /^Very small drum, fitted hit \d+ of \d+ \(damped\)$/);
  await finish(h);
});

test('settings live in the page\'s storage and reach the sound after a reload', async () => {
  const h = await openEdition(browser, edition.url);
  await h.page.keyboard.press('x'); // starts the sound, plays nothing
  await until(h, 'did not start', (x) => x.started);
  await h.page.locator('#gOut .row:nth-child(4) input').fill('0.3');
  // The mod wheel pushed to the top: white keys then play the second kind.
  const w = await h.page.locator('#wMod').boundingBox();
  await h.page.mouse.click(Math.round(w.x + w.width / 2), Math.round(w.y + 2));
  const stored = JSON.parse(await h.page.evaluate((k) => localStorage.getItem(k), STORE));
  assert.equal(stored.vol, 0.3);
  assert.equal(stored.mute, 1);

  await h.page.reload();
  assert.equal(await h.page.$eval('#gOut .row:nth-child(4) .val', (e) => e.textContent), '30%');
  assert.equal(await h.page.$eval('#wMod', (e) => e.firstChild.style.top), '0%');
  await h.page.keyboard.press('a'); // a white key, yet damped: the stored wheel is in the engine
  await until(h, 'the key after the reload was not heard', (x) => x.started && x.level > 0.001);
  await openHelp(h);
  assert.match(await lastHit(h, 'Middle drum'), /\(damped\)$/);
  await finish(h);
});

test('played hard and loud, the output never passes -1 dBFS', async () => {
  const h = await openEdition(browser, edition.url);
  await h.page.keyboard.press('x');
  await until(h, 'did not start', (x) => x.started);
  // Strike, room, room size and volume all the way up; the new room is
  // built on the page and swapped in while playing.
  const up = [['#gHit .row:nth-child(2)', '2'], ['#gOut .row:nth-child(2)', '1'], ['#gOut .row:nth-child(3)', '1'], ['#gOut .row:nth-child(4)', '1']];
  for (const [slider, v] of up) {
    await h.page.locator(slider + ' input').fill(v);
  }
  // Level is the peak since the last tick; read it over a second of hammering.
  let loudest = 0;
  for (let i = 0; i < 20; i++) {
    for (const k of 'aswedfgh') await h.page.keyboard.press(k);
    await h.page.waitForTimeout(50);
    loudest = Math.max(loudest, (await h.audio()).level);
  }
  assert.ok(loudest > 0.5, `not loud at all: ${loudest}`);
  assert.ok(loudest <= CEILING, `peak ${loudest} over the ceiling`);
  await finish(h);
});
