// The page's side of the browser backends (linked with --js-library): fetches, files fetched
// on demand, the IndexedDB sync, the page's status object and its events.
mergeInto(LibraryManager.library, {
  // ---- web requests (FetchWebBackend.cpp) ----
  lastline_fetch_start__deps: ['malloc'],
  lastline_fetch_start: function (id, requestText, body, bodyLen) {
    const request = JSON.parse(UTF8ToString(requestText));
    const payload = bodyLen > 0 ? HEAPU8.slice(body, body + bodyLen) : null;
    const fetches = Module.lastlineFetches || (Module.lastlineFetches = new Map());
    const abort = new AbortController();
    const job = { abort: abort, timedOut: false, cancelled: false };
    fetches.set(id, job);
    const timer = setTimeout(function () { job.timedOut = true; abort.abort(); }, request.timeoutMs);
    function text(s) {
      const n = lengthBytesUTF8(s) + 1;
      const p = _malloc(n);
      stringToUTF8(s, p, n);
      return p;
    }
    function finish(code, status, bytes, headers, error, url) {
      clearTimeout(timer);
      if (job.cancelled) return;
      fetches.delete(id);
      const n = bytes ? bytes.length : 0;
      const bp = n ? _malloc(n) : 0;
      if (bp) HEAPU8.set(bytes, bp);
      _lastline_fetch_done(id, code, status, bp, n, text(JSON.stringify(headers || [])), text(error || ''), text(url || ''));
    }
    const init = {
      method: request.method,
      headers: request.headers,
      signal: abort.signal,
      redirect: request.follow ? 'follow' : 'manual',
      credentials: 'omit',
      cache: 'no-store',
    };
    if (payload) {
      init.body = payload;
      // Survives the page going away (analytics at pagehide); browsers cap keepalive at 64 KiB.
      init.keepalive = payload.length <= 61440;
    }
    fetch(request.url, init).then(async function (response) {
      if (response.type === 'opaqueredirect') return finish(4, 0, null, [], 'redirect not followed', request.url);
      if (response.url && !/^https?:/i.test(response.url)) return finish(5, 0, null, [], 'redirected to ' + response.url, response.url);
      const headers = [];
      response.headers.forEach(function (v, k) { headers.push([k.toLowerCase(), v]); });
      const parts = [];
      let total = 0;
      if (response.body) {
        const reader = response.body.getReader();
        for (;;) {
          const r = await reader.read();
          if (r.done) break;
          total += r.value.length;
          if (total > request.maxBytes) {
            abort.abort();
            return finish(3, 0, null, [], 'answer larger than ' + request.maxBytes + ' bytes', response.url);
          }
          parts.push(r.value);
        }
      }
      const bytes = new Uint8Array(total);
      let at = 0;
      for (const p of parts) { bytes.set(p, at); at += p.length; }
      finish(0, response.status, bytes, headers, '', response.url || request.url);
    }).catch(function (e) {
      if (job.timedOut) return finish(2, 0, null, [], 'timed out after ' + request.timeoutMs + ' ms', request.url);
      finish(1, 0, null, [], String((e && e.message) || e), request.url);
    });
  },
  lastline_fetch_cancel: function (id) {
    const job = Module.lastlineFetches && Module.lastlineFetches.get(id);
    if (!job) return;
    job.cancelled = true;
    Module.lastlineFetches.delete(id);
    job.abort.abort();
  },

  // ---- the page (WebPage.cpp) ----
  lastline_page_query__deps: ['malloc'],
  lastline_page_query: function (name) {
    const v = new URLSearchParams(location.search).get(UTF8ToString(name)) || '';
    const n = lengthBytesUTF8(v) + 1;
    const p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
  },
  lastline_page_online: function () {
    return navigator.onLine === false ? 0 : 1;
  },
  lastline_page_hidden: function () {
    return document.hidden ? 1 : 0;
  },
  lastline_page_open: function (url) {
    // A new tab that cannot reach back into the game's page.
    // (With noopener the browser returns no handle, so whether a blocker stopped it is unknown.)
    window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
    return 1;
  },
  lastline_page_status: function (json) {
    const page = window.lastline || (window.lastline = {});
    Object.assign(page, JSON.parse(UTF8ToString(json)));
    if (page.onstatus) page.onstatus(page);
  },
  lastline_page_bar_shown: function () {
    const v = window.lastline && +window.lastline.barShown;
    return v > 0 && v <= 1 ? v : 0;
  },
  // lastline_idle(ms) once the browser is next idle between frames (not when it never is).
  lastline_page_idle_soon: function () {
    if (Module.lastlineIdleQueued) return;
    Module.lastlineIdleQueued = true;
    const run = function (deadline) {
      Module.lastlineIdleQueued = false;
      if (deadline && !deadline.didTimeout && Module._lastline_idle) Module._lastline_idle(deadline.timeRemaining());
    };
    if (typeof requestIdleCallback === 'function') requestIdleCallback(run, { timeout: 200 });
    else Module.lastlineIdleQueued = false;  // no idle time to be had: the frames do it all
  },
  lastline_page_counters: function (frames, presented) {
    const page = window.lastline || (window.lastline = {});
    page.frames = frames;
    page.presented = presented;
  },
  lastline_page_audio: function (on) {
    // SDL keeps its Web Audio context here; a hidden page makes no sound at all.
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (!ctx) return;
    if (on && ctx.state === 'suspended') ctx.resume();
    if (!on && ctx.state === 'running') ctx.suspend();
  },

  // ---- the folder kept in IndexedDB ----
  lastline_folder_mount: function (path) {
    const dir = UTF8ToString(path);
    const state = Module.lastlineFolder = { dir: dir, ready: 0, syncing: false, again: false, stamp: '', flushes: 0, error: '' };
    try {
      FS.mkdirTree(dir);
      FS.mount(IDBFS, {}, dir);
      // The player's own folder (the store refuses one that others may write).
      FS.chmod(dir, 448 /* 0700 */);
    } catch (e) {
      state.ready = -1;
      state.error = 'cannot mount ' + dir + ': ' + e;
      return;
    }
    // A copy of the folder's own files taken synchronously as the page goes away: an IndexedDB
    // write started then may be cut short by the unload, localStorage is written at once.
    const snapshotKey = 'lastline-folder:' + dir;
    Module.lastlineFolderSnapshot = function () {
      try {
        const files = {};
        let bytes = 0;
        for (const n of FS.readdir(dir)) {
          const p = dir + '/' + n;
          if (n === '.' || n === '..' || /-shm$/.test(n) || !FS.isFile(FS.stat(p).mode)) continue;
          const data = FS.readFile(p);
          bytes += data.length;
          if (bytes > 3 * 1024 * 1024) return;  // too big for localStorage: IndexedDB alone
          let text = '';
          for (let i = 0; i < data.length; i += 8192) text += String.fromCharCode.apply(null, data.subarray(i, i + 8192));
          files[n] = btoa(text);
        }
        localStorage.setItem(snapshotKey, JSON.stringify(files));
      } catch (e) {
        console.warn('lastline: no copy of the store for the way out: ' + e);
      }
    };
    // Back from a snapshot left by the last visit: its files are at least as new as what
    // IndexedDB holds (the shared-memory index is made anew from them).
    function restoreSnapshot() {
      let files = null;
      try { files = JSON.parse(localStorage.getItem(snapshotKey) || 'null'); } catch (e) { files = null; }
      if (!files) return false;
      for (const n of Object.keys(files)) {
        const text = atob(files[n]);
        const data = new Uint8Array(text.length);
        for (let i = 0; i < text.length; i++) data[i] = text.charCodeAt(i);
        FS.writeFile(dir + '/' + n, data);
      }
      for (const n of FS.readdir(dir)) if (/-shm$/.test(n)) FS.unlink(dir + '/' + n);
      return true;
    }
    FS.syncfs(true, function (err) {
      if (err) state.error = 'IndexedDB could not be read: ' + err;
      let restored = false;
      try { restored = restoreSnapshot(); } catch (e) { console.warn('lastline: the store copy could not be read back: ' + e); }
      state.ready = err ? -1 : 1;
      state.stamp = Module.lastlineFolderStamp();
      if (restored && state.ready === 1) {
        state.stamp = '';  // written to IndexedDB by the first frame, then the copy goes
        state.dropSnapshot = true;
      }
    });
    // One write at a time; a change made while one runs is written by the next.
    Module.lastlineFolderSync = function () {
      if (state.ready !== 1) return;
      if (state.syncing) { state.again = true; return; }
      state.syncing = true;
      state.stamp = Module.lastlineFolderStamp();
      FS.syncfs(false, function (err) {
        state.syncing = false;
        if (err) {
          state.error = 'IndexedDB refused the write (' + err + ')';
          console.warn('lastline: ' + state.error);
        } else {
          state.flushes++;
          state.error = '';
          if (state.dropSnapshot && !state.again) {
            state.dropSnapshot = false;
            try { localStorage.removeItem(snapshotKey); } catch (e) {}
          }
        }
        if (window.lastline) window.lastline.flushes = state.flushes;
        const waiting = state.waiting || [];
        state.waiting = [];
        if (state.again) { state.again = false; Module.lastlineFolderSync(); state.waiting = waiting; }
        else waiting.forEach(function (f) { f(); });
      });
    };
    // Whether anything may have changed in the folder since the last comparison: every change
    // of a file goes through one of these (SQLite's shared memory through msync), so the walk
    // below runs only after one touched the folder, or now and then in case one did unseen.
    state.touched = true;
    state.quietChecks = 0;
    const inFolder = function (p) { return typeof p !== 'string' || p === dir || p.indexOf(dir + '/') === 0; };
    ['write', 'msync', 'ftruncate'].forEach(function (name) {
      const f = FS[name];
      if (typeof f !== 'function') return;
      FS[name] = function (stream) {
        if (!stream || typeof stream !== 'object' || inFolder(stream.path)) state.touched = true;
        return f.apply(this, arguments);
      };
    });
    ['truncate', 'rename', 'unlink', 'rmdir', 'mknod', 'symlink', 'utime', 'chmod'].forEach(function (name) {
      const f = FS[name];
      if (typeof f !== 'function') return;
      FS[name] = function (a, b) {
        if (inFolder(a) || (name === 'rename' && inFolder(b))) state.touched = true;
        return f.apply(this, arguments);
      };
    });
    // Names, sizes and change times of every file in the folder: what a write changes.
    Module.lastlineFolderStamp = function () {
      const out = [];
      (function walk(d) {
        let names = [];
        try { names = FS.readdir(d); } catch (e) { return; }
        for (const n of names) {
          if (n === '.' || n === '..') continue;
          const p = d + '/' + n;
          let st;
          try { st = FS.stat(p); } catch (e) { continue; }
          if (FS.isDir(st.mode)) walk(p);
          else out.push(p + ':' + st.size + ':' + (+st.mtime));
        }
      })(dir);
      return out.join('|');
    };
    // The game hears of it first (its last analytics go out with keepalive), then the folder is written.
    const flushNow = function () {
      if (Module._lastline_before_hide) Module._lastline_before_hide();
      if (state.ready === 1) {
        Module.lastlineFolderSnapshot();
        state.dropSnapshot = true;  // once IndexedDB has it all, the copy is not needed
      }
      Module.lastlineFolderSync();
    };
    document.addEventListener('visibilitychange', function () { if (document.hidden) flushNow(); });
    window.addEventListener('pagehide', flushNow);
  },
  lastline_folder_ready: function () {
    return Module.lastlineFolder ? Module.lastlineFolder.ready : -1;
  },
  lastline_folder_error__deps: ['malloc'],
  lastline_folder_error: function () {
    const v = (Module.lastlineFolder && Module.lastlineFolder.error) || '';
    const n = lengthBytesUTF8(v) + 1;
    const p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
  },
  // The comparison (a walk over the folder) and the start of a write (which reads every file)
  // run when the browser is idle, not inside a frame; within a second of a change at the latest.
  lastline_folder_sync_if_changed: function () {
    const state = Module.lastlineFolder;
    if (!state || state.ready !== 1 || state.checkQueued) return;
    // Untouched, nothing to compare: no callback at all (a walk every 60th time all the same).
    if (!state.touched && ++state.quietChecks < 60) return;
    state.touched = false;
    state.quietChecks = 0;
    state.checkQueued = true;
    const check = function () {
      state.checkQueued = false;
      if (state.ready === 1 && Module.lastlineFolderStamp() !== state.stamp) Module.lastlineFolderSync();
    };
    if (typeof requestIdleCallback === 'function') requestIdleCallback(check, { timeout: 1000 });
    else setTimeout(check, 0);
  },

  // ---- files fetched on demand ----
  lastline_file_fetch: function (urlText, pathText) {
    const url = UTF8ToString(urlText);
    const path = UTF8ToString(pathText);
    const files = Module.lastlineFiles || (Module.lastlineFiles = new Map());
    files.set(path, 1);
    fetch(url).then(function (r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.arrayBuffer();
    }).then(function (buf) {
      FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
      FS.writeFile(path, new Uint8Array(buf));
      files.set(path, 2);
    }).catch(function (e) {
      console.warn('lastline: ' + url + ' could not be fetched: ' + e);
      files.set(path, 3);
    });
  },
  // Every text under `key` anywhere in the JSON file at `path`, one per line ("" when the file
  // is missing or not JSON): the browser's parser is many times quicker than one in wasm.
  lastline_file_json_texts__deps: ['malloc'],
  lastline_file_json_texts: function (pathText, keyText) {
    const key = UTF8ToString(keyText);
    const out = [];
    try {
      (function walk(v) {
        if (Array.isArray(v)) { v.forEach(walk); return; }
        if (!v || typeof v !== 'object') return;
        for (const k of Object.keys(v)) {
          if (k === key && typeof v[k] === 'string') out.push(v[k]);
          else walk(v[k]);
        }
      })(JSON.parse(FS.readFile(UTF8ToString(pathText), { encoding: 'utf8' })));
    } catch (e) {
      out.length = 0;
    }
    const text = out.filter(function (t) { return t.indexOf('\n') < 0; }).join('\n');
    const n = lengthBytesUTF8(text) + 1;
    const p = _malloc(n);
    stringToUTF8(text, p, n);
    return p;
  },
  lastline_file_state: function (pathText) {
    const files = Module.lastlineFiles;
    return (files && files.get(UTF8ToString(pathText))) || 0;
  },

  // ---- WebGL ----
  // SDL asks for a render target's framebuffer status every time it draws into one (a line
  // layer, the still picture). A browser answers that only after the GPU has finished all that
  // was drawn before: a stall of milliseconds, tens under a software GPU, in the frame that
  // first draws into a new target (a stroke's first frame). WebGL promises that a framebuffer
  // whose one colour attachment is an RGBA / UNSIGNED_BYTE texture is complete, and every
  // target SDL makes is such a texture, of a size it has checked; so the browser is asked once,
  // and a texture attachment is then taken as complete. A framebuffer without one is always asked.
  glCheckFramebufferStatus: function (target) {
    const fb = GLctx.getParameter(0x8CA6 /* FRAMEBUFFER_BINDING */);
    const tex = fb && GLctx.getFramebufferAttachmentParameter(target, 0x8CE0 /* COLOR_ATTACHMENT0 */,
                                                              0x8CD1 /* ATTACHMENT_OBJECT_NAME */);
    const isTexture = typeof WebGLTexture !== 'undefined' && tex instanceof WebGLTexture;
    if (isTexture && Module.lastlineTextureTargetsComplete) return 0x8CD5 /* FRAMEBUFFER_COMPLETE */;
    const status = GLctx.checkFramebufferStatus(target);
    if (isTexture && status === 0x8CD5) Module.lastlineTextureTargetsComplete = true;
    return status;
  },
  // SDL finds its GL functions by name, which leads here.
  emscripten_glCheckFramebufferStatus: 'glCheckFramebufferStatus',

  // ---- text (platform/backends/unicase/web) ----
  lastline_upper_case__deps: ['malloc'],
  lastline_upper_case: function (text) {
    const v = UTF8ToString(text).toUpperCase();
    const n = lengthBytesUTF8(v) + 1;
    const p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
  },

  // ---- a portal's advert SDK (PortalAds.cpp) ----
  lastline_ads_present: function () {
    const b = window.lastlineAdBridge;
    return b && typeof b.init === 'function' && typeof b.load === 'function' && typeof b.show === 'function' ? 1 : 0;
  },
  lastline_ads_call: function (ad, opText, kindText, unitText) {
    const op = UTF8ToString(opText), kind = UTF8ToString(kindText), unit = UTF8ToString(unitText);
    const b = window.lastlineAdBridge;
    // Answers as in PortalAds.cpp: 0 ready, 1 loaded, 2 failed, 3 opening, 4 closed, 5 reward.
    function answer(event, error) { Module.ccall('lastline_ads_answer', null, ['number', 'number', 'string'], [ad, event, error || '']); }
    function failed(e) { answer(2, String((e && e.message) || e || 'no answer')); }
    try {
      if (op === 'init') {
        Promise.resolve(b.init()).then(function () { answer(0); }, failed);
      } else if (op === 'load') {
        Promise.resolve(b.load(kind, unit)).then(function (ok) { if (ok) answer(1); else failed('no fill'); }, failed);
      } else if (op === 'show') {
        answer(3);
        Promise.resolve(b.show(kind, unit)).then(function (r) {
          if (kind === 'rewarded' && r && r.rewarded) answer(5);
          answer(4);
        }, function () { answer(4); });
      }
    } catch (e) {
      if (op === 'show') answer(4); else failed(e);
    }
  },
});
