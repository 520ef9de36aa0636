// Serves the web build's folder on 127.0.0.1 for a local browser: `node serve.js FOLDER [PORT]`
// (PORT 0 picks a free one). Also used by the browser tests and the figures, through
// serveFolder(folder, { port, under, answer, served }): the folder is served under the path
// `under` ('/' unless given: a board serves it under '/play/'); `answer(request, response, name)`
// may answer a request itself (a test's own board, a download cut short) and returns true when it
// did; `served(name, bytes)` hears of every file served whole.
'use strict';
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');

const Types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
  '.pack': 'application/octet-stream',
};

// Resolves with the listening server; only files inside the folder are ever served.
function serveFolder(folder, options = {}) {
  const { port = 0, under = '/', answer = null, served = null } = typeof options === 'number' ? { port: options } : options;
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch (e) {
      response.writeHead(400).end();
      return;
    }
    if (answer && answer(request, response, name)) return;
    if (!name.startsWith(under)) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    name = '/' + name.slice(under.length);
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405).end();
      return;
    }
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, bytes) => {
      if (error) {
        response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
        return;
      }
      response.writeHead(200, {
        'Content-Type': Types[path.extname(file)] || 'application/octet-stream',
        'Content-Length': bytes.length,
        'Cache-Control': 'no-cache',
      });
      response.end(request.method === 'HEAD' ? undefined : bytes);
      if (served && request.method !== 'HEAD') served(name, bytes.length);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

module.exports = { serveFolder };

if (require.main === module) {
  const folder = process.argv[2];
  const port = Number(process.argv[3] ?? 8000);
  if (!folder || !fs.existsSync(path.join(folder, 'index.html'))) {
    console.error(`serve.js: no web build in ${folder ?? '(none given)'}; run make web first`);
    process.exit(2);
  }
  serveFolder(folder, port).then(
    (server) => console.log(`Tumblewick is at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`),
    (error) => {
      console.error(`serve.js: cannot listen on 127.0.0.1:${port}: ${error.message}`);
      process.exit(1);
    });
}
