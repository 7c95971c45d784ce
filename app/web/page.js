// The page around the game: checks what the browser can do, draws the game's loading screen
// itself from the first bytes (the game's own first frame takes over where it stands), starts
// the wasm module, and offers window.lastline (status and test hooks, see app/web/README.md).
// Loaded before the game's own script.
'use strict';
(function () {
  const cover = document.getElementById('cover');
  const message = document.getElementById('message');
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const look = window.lastlineLoading || {};
  const expected = window.lastlineBytes || 0;
  const loaded = { wasm: 0, data: 0 };
  // The first download fills this much of the bar; the game's loading scene goes on from there.
  const kDownloadShare = 0.25;

  const page = (window.lastline = {
    phase: 'loading', error: null, progress: 0, ready: false, firstFrameMs: null, pageFrameMs: null,
    barShown: 0, frames: 0, presented: 0, level: 0, storedLevel: 0, playable: false, hidden: document.hidden,
    flushes: 0, script: null, shots: [],
  });

  function fail(text) {
    page.phase = 'error';
    page.error = text;
    loading.style.display = 'none';
    cover.classList.add('error');
    cover.style.display = 'flex';
    message.textContent = text;
  }

  // ---- the loading screen, as the game's loading scene lays it out (design 720 x 1280) ----
  const kW = 720, kH = 1280;
  const art = {};  // font, barBack, bar once they are here
  let drawQueued = false;
  function drawLoading() {
    drawQueued = false;
    if (page.ready || page.phase === 'error' || !art.bar) return;
    const dpr = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(loading.clientWidth * dpr)), h = Math.max(1, Math.round(loading.clientHeight * dpr));
    if (loading.width !== w || loading.height !== h) { loading.width = w; loading.height = h; }
    const ctx = loading.getContext('2d');
    const k = Math.min(w / kW, h / kH);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = 'rgb(255,248,236)';
    ctx.fillRect(0, 0, w, h);
    ctx.setTransform(k, 0, 0, k, (w - kW * k) / 2, (h - kH * k) / 2);
    ctx.fillStyle = 'rgb(43,45,66)';
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.font = '88px LastLineLoading';
    ctx.fillText(look.title || '', kW / 2, kH / 2 - 160);
    ctx.font = '32px LastLineLoading';
    ctx.fillText(look.subtitle || '', kW / 2, kH / 2 - 70);
    const x = kW / 2 - 240, y = kH / 2 + 120 - 18;
    ctx.drawImage(art.barBack, x, y, 480, 36);
    const f = page.barShown;
    if (f > 0) ctx.drawImage(art.bar, 0, 0, art.bar.width * f, art.bar.height, x, y, 480 * f, 36);
    if (page.pageFrameMs === null) {
      page.pageFrameMs = performance.now();
      setTimeout(checkWebGL, 0);
    }
  }
  function queueDraw() {
    if (drawQueued) return;
    drawQueued = true;
    requestAnimationFrame(drawLoading);
  }
  window.addEventListener('resize', queueDraw);

  function progress() {
    const got = loaded.wasm + loaded.data;
    page.progress = expected > 0 ? Math.min(1, got / expected) : 0;
    // Never back: the game's first frame starts from what was shown.
    page.barShown = Math.max(page.barShown, kDownloadShare * page.progress);
    queueDraw();
  }

  // The loading screen's font and art: drawn here first, then handed to the game's files
  // (they are not in the data package) so nothing is fetched twice.
  function fetchBytes(path) {
    return fetch(path, { credentials: 'same-origin' }).then(function (r) {
      if (!r.ok) throw new Error(path + ': HTTP ' + r.status);
      return r.arrayBuffer();
    });
  }
  const kArt = { font: 'res/Font/Comfortaa-Bold.ttf', barBack: 'res/UI/bar_back.png', bar: 'res/UI/bar_fill.png' };
  const artFiles = Promise.all(Object.keys(kArt).map(function (k) {
    return fetchBytes(kArt[k]).then(function (buf) { return [k, buf]; });
  }));
  artFiles.then(function (files) {
    const got = {};
    for (const [k, buf] of files) got[k] = buf;
    const font = new FontFace('LastLineLoading', got.font.slice(0));
    document.fonts.add(font);
    const picture = function (buf) { return createImageBitmap(new Blob([buf], { type: 'image/png' })); };
    return Promise.all([font.load(), picture(got.barBack), picture(got.bar)]).then(function (r) {
      art.font = r[0];
      art.barBack = r[1];
      art.bar = r[2];
      drawLoading();
    });
  }).catch(function (e) {
    // The game draws its own loading screen a little later; only the page's goes without.
    console.warn('lastline: the loading screen is drawn by the game alone: ' + e);
    checkWebGL();
  });

  // What the game needs from the browser, said plainly where it is missing.
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('This browser cannot run the game: WebAssembly is missing or turned off.');
    return;
  }
  if (!window.indexedDB) message.textContent = 'Progress is kept for this visit only (no IndexedDB here).';
  // Making a WebGL context takes a while: asked once the loading screen is up, and before the
  // game's script runs.
  let webglChecked = false;
  function checkWebGL() {
    if (webglChecked) return page.phase !== 'error';
    webglChecked = true;
    const probe = document.createElement('canvas');
    const gl = probe.getContext('webgl') || probe.getContext('experimental-webgl');
    if (!gl) {
      fail('This browser cannot draw the game: WebGL is missing or turned off (check hardware acceleration).');
      return false;
    }
    const lose = gl.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return true;
  }

  // The game's files follow the loading screen's (which come first, so it shows at once): the
  // wasm is fetched and compiled while the scripts and the data package load, its bytes
  // counted for the bar as they stream in.
  const artFetched = artFiles.then(function () {}, function () {});
  const compiled = artFetched.then(function () {
    return fetch('lastline.wasm', { credentials: 'same-origin' });
  }).then(function (response) {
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
    if (typeof WebAssembly.compileStreaming === 'function') return WebAssembly.compileStreaming(wasm);
    return wasm.arrayBuffer().then(function (bytes) { return WebAssembly.compile(bytes); });
  });
  compiled.catch(function () {});  // told when the game asks for it
  function instantiateWasm(imports, done) {
    compiled.then(function (module) {
      return WebAssembly.instantiate(module, imports).then(function (instance) { done(instance, module); });
    }).catch(function (e) {
      fail('The game could not be loaded: ' + e.message);
    });
    return {};
  }

  window.Module = {
    canvas: canvas,
    instantiateWasm: instantiateWasm,
    preRun: [function () {
      Module.addRunDependency('lastline-page-art');
      artFiles.then(function (files) {
        for (const [k, buf] of files) {
          const path = '/' + kArt[k];
          Module.FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
          Module.FS.writeFile(path, new Uint8Array(buf));
        }
        Module.removeRunDependency('lastline-page-art');
      }, function (e) {
        fail('The game could not be loaded: ' + e.message);
      });
    }],
    print: function (t) { console.log(t); },
    printErr: function (t) { console.warn(t); },
    // The data loader reports "Downloading data... (loaded/total)".
    setStatus: function (t) {
      const m = /\((\d+)\/(\d+)\)/.exec(t || '');
      if (m) { loaded.data = +m[1]; progress(); }
    },
    onAbort: function (what) { fail('The game stopped: ' + what); },
  };

  // Status from the game (lastline_page_status): the page's loading screen goes with the
  // game's first frame, drawn in the same animation frame.
  page.onstatus = function (s) {
    if (s.ready && loading.style.display !== 'none' && s.phase !== 'error') {
      loading.style.display = 'none';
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
  page.heapInUse = function () { return query('heap'); };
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
  artFetched.then(function () {
    load('lastline-data.js').onload = function () {
      if (checkWebGL()) load('lastline.js');
    };
  });
})();
