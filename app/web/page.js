// The page around the game: checks what the browser can do, shows a loading bar from the first
// byte, starts the wasm module, and offers window.lastline (status and test hooks, see
// app/web/README.md). Loaded before the game's own script.
'use strict';
(function () {
  const cover = document.getElementById('cover');
  const fill = document.getElementById('fill');
  const message = document.getElementById('message');
  const canvas = document.getElementById('canvas');
  const expected = window.lastlineBytes || 0;
  const loaded = { wasm: 0, data: 0 };

  const page = (window.lastline = {
    phase: 'loading', error: null, progress: 0, ready: false, firstFrameMs: null,
    frames: 0, presented: 0, level: 0, storedLevel: 0, playable: false, hidden: document.hidden,
    flushes: 0, script: null, shots: [],
  });

  function fail(text) {
    page.phase = 'error';
    page.error = text;
    cover.classList.add('error');
    cover.style.display = 'flex';
    message.textContent = text;
  }
  function progress() {
    const got = loaded.wasm + loaded.data;
    page.progress = expected > 0 ? Math.min(1, got / expected) : 0;
    fill.style.width = (100 * page.progress).toFixed(1) + '%';
  }

  // What the game needs from the browser, said plainly where it is missing.
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('This browser cannot run the game: WebAssembly is missing or turned off.');
    return;
  }
  const probe = document.createElement('canvas');
  if (!(probe.getContext('webgl') || probe.getContext('experimental-webgl'))) {
    fail('This browser cannot draw the game: WebGL is missing or turned off (check hardware acceleration).');
    return;
  }
  if (!window.indexedDB) message.textContent = 'Progress is kept for this visit only (no IndexedDB here).';

  // The wasm file, compiled while it streams in, its bytes counted for the bar.
  function instantiateWasm(imports, done) {
    fetch('lastline.wasm', { credentials: 'same-origin' }).then(function (response) {
      if (!response.ok) throw new Error('lastline.wasm: HTTP ' + response.status);
      const reader = response.body.getReader();
      const counted = new ReadableStream({
        pull: function (ctl) {
          return reader.read().then(function (r) {
            if (r.done) { ctl.close(); return; }
            loaded.wasm += r.value.length;
            progress();
            ctl.enqueue(r.value);
          });
        },
      });
      const wasm = new Response(counted, { headers: { 'Content-Type': 'application/wasm' } });
      return WebAssembly.instantiateStreaming(wasm, imports);
    }).then(function (r) { done(r.instance, r.module); }, function (e) {
      fail('The game could not be loaded: ' + e.message);
    });
    return {};
  }

  window.Module = {
    canvas: canvas,
    instantiateWasm: instantiateWasm,
    print: function (t) { console.log(t); },
    printErr: function (t) { console.warn(t); },
    // The data loader reports "Downloading data... (loaded/total)".
    setStatus: function (t) {
      const m = /\((\d+)\/(\d+)\)/.exec(t || '');
      if (m) { loaded.data = +m[1]; progress(); }
    },
    onAbort: function (what) { fail('The game stopped: ' + what); },
  };

  // Status from the game (lastline_page_status): the cover goes with the first frame.
  page.onstatus = function (s) {
    if (s.ready && cover.style.display !== 'none' && s.phase !== 'error') {
      cover.style.display = 'none';
      canvas.focus();
    }
    if (s.phase === 'error') fail(s.error || 'The game stopped.');
  };

  function query(what, arg) {
    if (!window.Module || !Module.ccall) return null;
    return JSON.parse(Module.ccall('lastline_query', 'string', ['string', 'string'], [what, arg || '']));
  }
  page.hint = function () { return query('hint') || []; };
  page.active = function (path) { return query('active', path) === true; };
  page.center = function (path) { return query('center', path); };
  // Design pixels (720 x 1280, origin bottom left) to the page's CSS pixels, letterbox included.
  page.toClient = function (x, y) {
    const r = canvas.getBoundingClientRect();
    const s = Math.min(r.width / 720, r.height / 1280);
    const ox = r.left + (r.width - 720 * s) / 2;
    const oy = r.top + (r.height - 1280 * s) / 2;
    return [ox + x * s, oy + (1280 - y) * s];
  };
  page.shot = function (name) {
    try { return Module.FS.readFile('/shots/' + name + '.png'); } catch (e) { return null; }
  };
  // Resolves once what the store holds now is written to IndexedDB.
  page.flush = function () {
    return new Promise(function (resolve) {
      const f = Module.lastlineFolder;
      if (!f || f.ready !== 1 || !Module.lastlineFolderSync) return resolve();
      (f.waiting || (f.waiting = [])).push(resolve);
      Module.lastlineFolderSync();
    });
  };

  // A hidden page gets no animation frames, so the page itself says so and stops the sound.
  document.addEventListener('visibilitychange', function () {
    page.hidden = document.hidden;
    const ctx = window.Module && Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && document.hidden && ctx.state === 'running') ctx.suspend();
    if (ctx && !document.hidden && ctx.state === 'suspended') ctx.resume();
  });

  // Escape is the back key (SDL passes it on); the browser's back gesture is too: the page
  // keeps one history entry of its own and gives each back to the game.
  history.replaceState({ lastline: 'base' }, '');
  history.pushState({ lastline: 'game' }, '');
  window.addEventListener('popstate', function () {
    if (window.Module && Module._lastline_back_key) Module._lastline_back_key();
    history.pushState({ lastline: 'game' }, '');
  });

  function load(src) {
    const s = document.createElement('script');
    s.src = src;
    s.onerror = function () { fail('The game could not be loaded: ' + src + ' is missing.'); };
    document.body.appendChild(s);
    return s;
  }
  // The data loader first (it registers the download), then the game.
  load('lastline-data.js').onload = function () { load('lastline.js'); };
})();
