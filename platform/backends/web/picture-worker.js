// The page's side of the picture worker (PictureWorker.cpp; linked with --js-library): a PNG
// file of the game's file system goes to a Web Worker running our own decoder
// (worker/png-worker.js, lastline-png.js beside the page) and its pixels come back, transferred.
// A worker that cannot start, stops, or stays silent is given up for the visit, said once on the
// console; the game then decodes on the main thread as before. window.lastline.pictureWorker
// counts what happened: decoded (pixels taken), refused (files it could not read: the game
// says why), fallbacks (requests the game decodes itself), problem.
mergeInto(LibraryManager.library, {
  $lastlinePictureWorker: function () {
    let w = Module.lastlinePictureWorker;
    if (w) return w;
    w = Module.lastlinePictureWorker = {
      worker: null, problem: '', next: 1, requests: new Map(), lastAnswer: 0, lastTake: -Infinity,
      counts: { decoded: 0, refused: 0, fallbacks: 0, problem: '' },
    };
    w.publish = function () {
      w.counts.problem = w.problem;
      const page = window.lastline || (window.lastline = {});
      page.pictureWorker = Object.assign({}, w.counts);
    };
    // The worker starts (a thread, its module fetched and compiled) before the first picture
    // is asked for, so that cost is not in the frame that asks.
    w.start = function () {
      if (w.worker || w.problem) return !!w.worker;
      try {
        w.worker = new Worker('lastline-png.js');
      } catch (e) {
        w.giveUp('could not be started (' + e + ')');
        return false;
      }
      w.lastAnswer = performance.now();
      w.worker.onmessage = function (e) {
        const m = e.data || {};
        if (m.failed) return w.giveUp('stopped (' + m.failed + ')');
        w.lastAnswer = performance.now();
        const r = w.requests.get(m.id);
        if (r) r.answer = m;
      };
      w.worker.onerror = function (e) {
        if (e && e.preventDefault) e.preventDefault();
        w.giveUp('failed (' + ((e && e.message) || 'lastline-png.js could not be loaded') + ')');
      };
      return true;
    };
    w.giveUp = function (why) {
      if (w.problem) return;
      w.problem = why;
      console.warn('lastline: the picture worker ' + why + '; pictures are decoded on the main thread');
      if (w.worker) w.worker.terminate();
      w.worker = null;
      w.publish();
    };
    return w;
  },

  lastline_picture_warm__deps: ['$lastlinePictureWorker'],
  lastline_picture_warm: function () {
    lastlinePictureWorker().start();
  },
  // A request id (> 0), or 0 when the worker cannot take the file (the caller decodes it).
  lastline_picture_start__deps: ['$lastlinePictureWorker'],
  lastline_picture_start: function (pathText, maxBytes) {
    const w = lastlinePictureWorker();
    const notTaken = function () {
      w.counts.fallbacks++;
      w.publish();
      return 0;
    };
    if (!w.start()) return notTaken();
    let bytes;
    try {
      // (A folder or a missing file throws here; the game then says why, as on the desktop.)
      bytes = FS.readFile(UTF8ToString(pathText));
    } catch (e) {
      return notTaken();
    }
    if (bytes.length > maxBytes) return notTaken();
    const id = w.next++;
    w.requests.set(id, { posted: performance.now(), answer: null });
    w.worker.postMessage({ id: id, bytes: bytes.buffer }, [bytes.buffer]);
    return id;
  },
  // 0 waiting, 1 decoded (width and height to size[0..1]): take a piece now, 2 not a picture
  // it reads, 3 the worker is given up (nothing heard for `timeoutMs` counts as that). Decoded
  // pixels are handed out one piece per `spacingMs` (a frame) across all requests, so the
  // copies of a level's pictures are spread over frames, each costing a fraction of one.
  lastline_picture_poll__deps: ['$lastlinePictureWorker'],
  lastline_picture_poll: function (id, timeoutMs, spacingMs, size) {
    const w = lastlinePictureWorker();
    const r = w.requests.get(id);
    let state = 3;
    if (r && r.answer) {
      state = r.answer.ok ? 1 : 2;
      if (state === 1 && performance.now() - w.lastTake < spacingMs) return 0;
    } else if (r && !w.problem) {
      if (performance.now() - Math.max(r.posted, w.lastAnswer) <= timeoutMs) return 0;
      w.giveUp('did not answer within ' + timeoutMs + ' ms');
    }
    if (state === 1) {
      HEAP32[size >> 2] = r.answer.width;
      HEAP32[(size >> 2) + 1] = r.answer.height;
      return 1;
    }
    w.requests.delete(id);
    if (state === 2) w.counts.refused++;
    else w.counts.fallbacks++;
    w.publish();
    return state;
  },
  // Copies `length` bytes of a decoded request's pixels from byte `from` to `into`; the last
  // piece forgets the request.
  lastline_picture_take__deps: ['$lastlinePictureWorker'],
  lastline_picture_take: function (id, into, from, length) {
    const w = lastlinePictureWorker();
    const r = w.requests.get(id);
    if (!r || !r.answer || !r.answer.ok) return;
    HEAPU8.set(new Uint8Array(r.answer.rgba, from, length), into);
    w.lastTake = performance.now();
    if (from + length < r.answer.rgba.byteLength) return;
    w.requests.delete(id);
    w.counts.decoded++;
    w.publish();
  },
  // The answer is no longer wanted (taken some other way, or the texture dropped).
  lastline_picture_drop__deps: ['$lastlinePictureWorker'],
  lastline_picture_drop: function (id) {
    lastlinePictureWorker().requests.delete(id);
  },
});
