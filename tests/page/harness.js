// Opens the page in the system's Chromium with a recording stand-in for the
// plug-in's event bridge. Files come from web/ through request interception,
// so nothing is served over a socket and any other request is caught.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');

const WEB = path.resolve(__dirname, '../../web');
const ORIGIN = 'http://vellumet.test';
const SHOTS = path.resolve(__dirname, '../../out/screenshots');
const TYPES = { '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript' };

function launch() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ],
  });
}

// Runs in the page before its own scripts: the same shape as the editor's
// bridge, with every payload passed through JSON as the real one does.
function installStandIn(opts) {
  const listeners = {};
  window.__sent = [];
  window.__JUCE__ = {
    initialisationData: {
      ...(opts.inDaw === null ? {} : { inDaw: [opts.inDaw] }),
      ...(opts.version === undefined ? {} : { version: [opts.version] }),
    },
    backend: {
      emitEvent(id, payload) {
        window.__sent.push({ id: id, m: JSON.parse(JSON.stringify(payload)) });
      },
      addEventListener(id, fn) {
        (listeners[id] = listeners[id] || []).push(fn);
        return [id, fn];
      },
      removeEventListener() {},
    },
  };
  window.__deliver = (m) => {
    for (const fn of listeners.fromPlugin || []) fn(JSON.parse(JSON.stringify(m)));
  };
}

async function openPage(browser, opts = {}) {
  const o = { inDaw: true, width: 1280, height: 700, dpr: 1, ...opts };
  const context = await browser.newContext({
    viewport: { width: o.width, height: o.height },
    deviceScaleFactor: o.dpr,
  });
  const stray = [];
  await context.route('**/*', (route) => {
    const url = new URL(route.request().url());
    if (url.origin !== ORIGIN) {
      stray.push(url.href);
      return route.abort();
    }
    const rel = url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname.slice(1));
    const file = path.join(WEB, rel);
    if (!file.startsWith(WEB + path.sep) || !fs.existsSync(file)) return route.fulfill({ status: 404, body: '' });
    return route.fulfill({
      status: 200,
      contentType: TYPES[path.extname(file)] || 'application/octet-stream',
      body: fs.readFileSync(file),
    });
  });
  // bridge: false opens the page as a plain browser would, with no plug-in around it.
  if (o.bridge !== false) await context.addInitScript(installStandIn, { inDaw: o.inDaw, version: o.version });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  // Time stands still unless a test moves it: frames and timers run only then.
  await page.clock.install({ time: 1000 });
  await page.clock.pauseAt(2000);
  await page.goto(ORIGIN + '/index.html');
  await page.clock.runFor(50);

  const h = {
    page,
    context,
    stray,
    errors,
    async sent() {
      const all = await page.evaluate(() => (window.__sent || []).slice());
      for (const s of all) if (s.id !== 'toPlugin') throw new Error('emitted under ' + s.id);
      return all.map((s) => s.m);
    },
    clearSent: () => page.evaluate(() => { window.__sent.length = 0; }),
    deliver: (m) => page.evaluate((msg) => window.__deliver(msg), m),
    frames: (ms = 50) => page.clock.runFor(ms),
    box: (sel) => page.locator(sel).boundingBox(),
    text: (sel) => page.locator(sel).textContent(),
    close: () => context.close(),
  };
  return h;
}

module.exports = { launch, openPage, SHOTS };
