// The footer's version line shows the plug-in's version, and the page on
// its own the version the project is built as.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launch, openPage } = require('./harness');

const PROJECT_VERSION = process.env.VELLUMET_VERSION;

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

test('the version line follows the plug-in, or the project when alone', async () => {
  assert.ok(PROJECT_VERSION, 'VELLUMET_VERSION names the project version');
  const cases = [
    { opts: { version: '9.8.7' }, shown: '9.8.7' },
    { opts: { version: 7 }, shown: PROJECT_VERSION },
    { opts: { bridge: false }, shown: PROJECT_VERSION },
  ];
  for (const c of cases) {
    const h = await openPage(browser, c.opts);
    assert.equal(await h.text('#ver'), c.shown, JSON.stringify(c.opts));
    assert.deepEqual(h.errors, []);
    await h.close();
  }
});
