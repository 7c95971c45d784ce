'use strict';
// A static file server on 127.0.0.1 for the page under test: a random port, a bounded number of
// requests and a bounded life, gzip where the browser asks for it (as a static host would).
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.css': 'text/css',
  '.png': 'image/png',
  '.ogg': 'audio/ogg',
  '.ttf': 'font/ttf',
  '.data': 'application/octet-stream',
  '.script': 'text/plain; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
};
// Already compressed: sent as they are.
const kPacked = new Set(['.png', '.ogg', '.jpg', '.webm', '.mp4']);

// Serves `roots` ({ '/': dir, '/bench/': dir2, ... }: the longest matching prefix wins).
// Stops by itself after `lifeMs` or `maxRequests`, whichever comes first. `headers` go on
// every file served.
async function Serve(roots, { lifeMs = 20 * 60 * 1000, maxRequests = 50000, log = () => {}, headers: extra = {} } = {}) {
  if (typeof roots === 'string') roots = { '/': roots };
  const prefixes = Object.keys(roots).sort((a, b) => b.length - a.length);
  const gzipCache = new Map();
  let served = 0;
  const stats = { requests: 0, bytes: 0 };
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    if (++served > maxRequests) {
      res.writeHead(503).end();
      Stop();
      return;
    }
    stats.requests++;
    let url;
    try {
      url = new URL(req.url, 'http://127.0.0.1');
    } catch {
      res.writeHead(400).end();
      return;
    }
    const pathname = decodeURIComponent(url.pathname);
    const prefix = prefixes.find((p) => pathname.startsWith(p));
    if (!prefix || req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(404).end();
      return;
    }
    const root = path.resolve(roots[prefix]);
    let file = path.resolve(root, '.' + path.posix.normalize('/' + pathname.slice(prefix.length)));
    // Nothing outside the served folder, whatever the path says.
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    let st;
    try {
      st = fs.statSync(file);
      if (st.isDirectory()) {
        file = path.join(file, 'index.html');
        st = fs.statSync(file);
      }
    } catch {
      res.writeHead(404).end();
      log(`  [server] 404 ${pathname}`);
      return;
    }
    const ext = path.extname(file).toLowerCase();
    const headers = { ...extra, 'Content-Type': kTypes[ext] || 'application/octet-stream', 'Cache-Control': 'no-cache' };
    let body = fs.readFileSync(file);
    if (!kPacked.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      const key = `${file}:${st.mtimeMs}:${st.size}`;
      if (!gzipCache.has(key)) gzipCache.set(key, zlib.gzipSync(body, { level: 9 }));
      body = gzipCache.get(key);
      headers['Content-Encoding'] = 'gzip';
      headers['Vary'] = 'Accept-Encoding';
    }
    headers['Content-Length'] = body.length;
    stats.bytes += body.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  const life = setTimeout(() => {
    log('  [server] life time over: stopping');
    Stop();
  }, lifeMs);
  life.unref();
  let stopped = null;
  function Stop() {
    if (!stopped) {
      stopped = new Promise((r) => server.close(r));
      for (const s of sockets) s.destroy();
      clearTimeout(life);
    }
    return stopped;
  }
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}`, port, stop: Stop, stats };
}

module.exports = { Serve };
