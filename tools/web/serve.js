// Serves a built browser edition (tools/web/build.js) on this machine only,
// with Node's own http module: files from the folder, nothing else.
//
// Usage: node tools/web/serve.js DIR [PORT]   (PORT 8080 unless given; 0 picks one)
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
};

function handler(root) {
  return (req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' });
      return res.end();
    }
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://host').pathname);
    } catch (e) {
      res.writeHead(400);
      return res.end();
    }
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(root, rel);
    // Only what lies inside the folder.
    if (!file.startsWith(root + path.sep)) {
      res.writeHead(404);
      return res.end();
    }
    fs.readFile(file, (err, body) => {
      if (err) {
        res.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' });
        return res.end('not found\n');
      }
      res.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Content-Length': body.length,
        'Cache-Control': 'no-cache',
      });
      res.end(req.method === 'HEAD' ? undefined : body);
    });
  };
}

// Resolves to the listening server; its address() gives the port chosen.
function serve(dir, port = 8080, host = '127.0.0.1') {
  const root = path.resolve(dir);
  const server = http.createServer(handler(root));
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

if (require.main === module) {
  const dir = process.argv[2];
  const port = process.argv[3] === undefined ? 8080 : Number(process.argv[3]);
  if (!dir || !Number.isInteger(port) || port < 0 || port > 65535) {
    process.stderr.write('usage: node tools/web/serve.js DIR [PORT]\n');
    process.exit(2);
  }
  if (!fs.existsSync(path.join(dir, 'index.html'))) {
    process.stderr.write(`serve: ${dir} has no index.html; build it first (scripts/web.sh)\n`);
    process.exit(1);
  }
  serve(dir, port).then((server) => {
    process.stdout.write(`Vellumet in the browser: http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)\n`);
    const stop = () => server.close(() => process.exit(0));
    process.on('SIGINT', stop);
    process.on('SIGTERM', stop);
  }, (e) => {
    process.stderr.write(`serve: ${e.message}\n`);
    process.exit(1);
  });
}

module.exports = { serve };
