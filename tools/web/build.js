// Builds the browser edition: the page's files, the audio object that makes
// the sound in the browser, and the worklet module, into one folder that any
// static web host can serve. The page inside the plug-in is left as it is;
// the edition's index.html is made from it here.
//
// Usage: node tools/web/build.js OUT_DIR
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const WEB = path.resolve(__dirname, '../../web');

// Copied as they are.
const FILES = ['style.css', 'bridge.js', 'js/table.js', 'js/core.js', 'js/ui.js', 'js/output.js', 'js/edition.js'];

// A worklet module sees none of the page's globals, so it gets the table, the
// model and the output stage in the same file, ahead of the processor.
const WORKLET = ['js/table.js', 'js/core.js', 'js/output.js', 'js/worklet.js'];

// Where the edition's page differs from the plug-in's: its audio object after
// the bridge, the line that says how the sound starts, and no request for an
// icon that is not there.
const EDITS = [
  {
    at: '<script src="bridge.js"></script>\n',
    add: '<script src="js/output.js"></script>\n<script src="js/edition.js"></script>\n',
  },
  {
    at: '<button id="start" class="big">Start</button>\n',
    add: '    <p id="gesture" style="margin: 16px 0 0; color: #a89478">The sound starts with your first click or key.</p>\n',
  },
  {
    at: '<link rel="stylesheet" href="style.css">\n',
    add: '<link rel="icon" href="data:,">\n',
  },
];

function read(rel) {
  return fs.readFileSync(path.join(WEB, rel), 'utf8');
}

function editionPage() {
  let html = read('index.html');
  for (const e of EDITS) {
    const i = html.indexOf(e.at);
    if (i < 0 || html.indexOf(e.at, i + 1) >= 0) {
      throw new Error(`index.html: expected exactly one ${JSON.stringify(e.at.trim())}`);
    }
    html = html.slice(0, i + e.at.length) + e.add + html.slice(i + e.at.length);
  }
  return html;
}

function workletModule() {
  const parts = WORKLET.map((rel) => `// ---- ${rel}\n${read(rel)}`);
  return `// The browser edition's worklet module, built by tools/web/build.js from\n// ${WORKLET.join(', ')}; do not edit.\n\n${parts.join('\n')}`;
}

// Replaces an earlier build, and nothing else.
function clear(out) {
  if (!fs.existsSync(out)) return;
  const earlier = fs.existsSync(path.join(out, 'js/vellumet-worklet.js'));
  if (!earlier && fs.readdirSync(out).length > 0) {
    throw new Error(`${out} is not empty and holds no earlier build; not replacing it`);
  }
  fs.rmSync(out, { recursive: true, force: true });
}

function build(out) {
  clear(out);
  fs.mkdirSync(path.join(out, 'js'), { recursive: true });
  fs.writeFileSync(path.join(out, 'index.html'), editionPage());
  for (const rel of FILES) fs.copyFileSync(path.join(WEB, rel), path.join(out, rel));
  fs.writeFileSync(path.join(out, 'js/vellumet-worklet.js'), workletModule());
  return out;
}

if (require.main === module) {
  const out = process.argv[2];
  if (!out) {
    process.stderr.write('usage: node tools/web/build.js OUT_DIR\n');
    process.exit(2);
  }
  try {
    build(path.resolve(out));
  } catch (e) {
    process.stderr.write(`build: ${e.message}\n`);
    process.exit(1);
  }
}

module.exports = { build };
