// Injected before any script of a measured page (Page.addScriptToEvaluateOnNewDocument), the
// same for the game and for the reference pages, so every figure is taken the same way:
//  - firstDraw: performance.now() (ms since navigation start) at the first draw call on any
//    canvas (WebGL draw or clear, or a 2D fill/stroke/text/image), and the bytes the page had
//    fully received by then (bytesUntil(ms) for another moment);
//  - frames (while recording): one record per animation frame (requestAnimationFrame callbacks
//    grouped by their timestamp): `t` the frame's timestamp, `at` when its first callback began,
//    `raf` the time in its rAF callbacks,
//    `drew` whether any of them drew, and the time of every other main-thread callback that ran
//    since the previous frame's callbacks, by kind (below); work = raf + those;
//  - work / idleWork: the duration of every rAF callback that drew / did not draw (the older,
//    rAF-only figure);
//  - playable: the first time window.lastline.playable read true at the end of a frame;
//  - wasm: the memory of the last WebAssembly instance made.
//
// Callbacks hooked (timed from entry to return; one nested in another counts once, in the outer):
//   idle     requestIdleCallback
//   timer    setTimeout, setInterval (function callbacks)
//   message  'message' / 'messageerror' listeners and onmessage (window, Worker, MessagePort)
//   audio    'audioprocess' listeners and ScriptProcessorNode.onaudioprocess (SDL's audio callback)
//   input    pointer, mouse, touch, key, wheel and focus listeners (addEventListener only)
//   io       IndexedDB request/transaction and XMLHttpRequest/FileReader on* handlers
//   other    every other addEventListener listener (resize, visibilitychange, load, ...)
// Not hooked: promise continuations (fetch, WebAssembly compile, IDB wrapped in promises),
// queueMicrotask, MutationObserver/ResizeObserver callbacks, the browser's own style/layout/paint
// and GC outside any callback, and microtasks run after a hooked callback returns.
(() => {
  const kKinds = ['idle', 'timer', 'message', 'audio', 'input', 'io', 'other'];
  const probe = {
    firstDraw: null,
    firstDrawBytes: null,
    playable: null,
    frames: [],     // one record per animation frame, see above
    work: [],       // ms per rAF callback that drew, in order
    idleWork: [],   // ms per rAF callback that did not draw
    recording: false,
    memories: [],
    kinds: kKinds,
  };
  Object.defineProperty(window, '__probe', { value: probe, enumerable: false });
  let drewThisCallback = false;
  const now = performance.now.bind(performance);

  function Bytes(until) {
    let n = 0;
    const nav = performance.getEntriesByType('navigation')[0];
    if (nav) n += nav.transferSize || nav.encodedBodySize || 0;
    for (const e of performance.getEntriesByType('resource')) {
      if (e.responseEnd <= until) n += e.transferSize || e.encodedBodySize || 0;
    }
    return n;
  }
  function Drew() {
    drewThisCallback = true;
    if (probe.firstDraw === null) {
      probe.firstDraw = now();
      // Resource entries land a moment later than the bytes: read them after this task.
      origSetTimeout(() => { probe.firstDrawBytes = Bytes(probe.firstDraw); }, 0);
    }
  }
  function Hook(proto, names) {
    if (!proto) return;
    for (const name of names) {
      const f = proto[name];
      if (typeof f !== 'function') continue;
      proto[name] = function (...args) {
        Drew();
        return f.apply(this, args);
      };
    }
  }
  const kGl = ['drawArrays', 'drawElements', 'clear'];
  Hook(window.WebGLRenderingContext && WebGLRenderingContext.prototype, kGl);
  Hook(window.WebGL2RenderingContext && WebGL2RenderingContext.prototype, [...kGl, 'drawArraysInstanced', 'drawElementsInstanced']);
  Hook(window.CanvasRenderingContext2D && CanvasRenderingContext2D.prototype,
       ['fillRect', 'fill', 'stroke', 'fillText', 'strokeText', 'drawImage', 'putImageData']);

  // ---- callbacks between frames ----
  // Time of non-rAF callbacks since the last frame began, by kind; handed to the next frame.
  let pending = null;
  const Fresh = () => { const o = {}; for (const k of kKinds) o[k] = 0; return o; };
  pending = Fresh();
  let depth = 0;
  // Runs f as a callback of the given kind, timing it unless it runs inside another callback.
  function Timed(kind, f, self, args) {
    if (depth > 0 || !probe.recording) {
      depth++;
      try { return f.apply(self, args); } finally { depth--; }
    }
    depth++;
    const t0 = now();
    try {
      return f.apply(self, args);
    } finally {
      depth--;
      pending[kind] += now() - t0;
    }
  }
  const origSetTimeout = window.setTimeout.bind(window);
  for (const name of ['setTimeout', 'setInterval']) {
    const f = window[name].bind(window);
    window[name] = function (cb, ms, ...rest) {
      if (typeof cb !== 'function') return f(cb, ms, ...rest);
      return f(function (...a) { return Timed('timer', cb, this, a); }, ms, ...rest);
    };
  }
  if (typeof window.requestIdleCallback === 'function') {
    const ric = window.requestIdleCallback.bind(window);
    window.requestIdleCallback = (cb, opts) => ric(function (...a) { return Timed('idle', cb, this, a); }, opts);
  }
  const kInput = /^(pointer|mouse|touch|key|wheel|click|dblclick|contextmenu|focus|blur|gotpointercapture|lostpointercapture)/;
  const kIo = /^(success|error|complete|abort|upgradeneeded|blocked|load|loadend|loadstart|progress|readystatechange|timeout)$/;
  function KindOfEvent(type, target) {
    if (type === 'message' || type === 'messageerror') return 'message';
    if (type === 'audioprocess') return 'audio';
    if (kInput.test(type)) return 'input';
    const io = (window.IDBRequest && target instanceof IDBRequest) || (window.IDBTransaction && target instanceof IDBTransaction) ||
               (window.XMLHttpRequestEventTarget && target instanceof XMLHttpRequestEventTarget) ||
               (window.FileReader && target instanceof FileReader);
    if (io && kIo.test(type)) return 'io';
    return 'other';
  }
  // One wrapper per listener, so removeEventListener finds what addEventListener added.
  const wrappers = new WeakMap();
  const originals = new WeakMap();
  function Wrapper(listener) {
    let w = wrappers.get(listener);
    if (!w) {
      w = function (e) {
        const f = typeof listener === 'function' ? listener : listener.handleEvent;
        if (typeof f !== 'function') return undefined;
        return Timed(KindOfEvent(e && e.type, this), f, typeof listener === 'function' ? this : listener, [e]);
      };
      wrappers.set(listener, w);
      originals.set(w, listener);
    }
    return w;
  }
  const ET = EventTarget.prototype;
  const add = ET.addEventListener, remove = ET.removeEventListener;
  ET.addEventListener = function (type, listener, opts) {
    if (!listener || (typeof listener !== 'function' && typeof listener !== 'object')) return add.call(this, type, listener, opts);
    return add.call(this, type, Wrapper(listener), opts);
  };
  ET.removeEventListener = function (type, listener, opts) {
    const w = listener && wrappers.get(listener);
    return remove.call(this, type, w || listener, opts);
  };
  // on* handler attributes of the kinds above (the accessor lives on the prototype, or on window).
  function HookHandler(owner, name) {
    if (!owner) return;
    const d = Object.getOwnPropertyDescriptor(owner, name);
    if (!d || !d.set || !d.get) return;
    Object.defineProperty(owner, name, {
      configurable: true,
      enumerable: d.enumerable,
      get() { const f = d.get.call(this); return (f && originals.get(f)) || f; },
      set(f) { d.set.call(this, typeof f === 'function' ? Wrapper(f) : f); },
    });
  }
  const P = (name) => window[name] && window[name].prototype;
  HookHandler(window, 'onmessage');
  HookHandler(P('Worker'), 'onmessage');
  HookHandler(P('MessagePort'), 'onmessage');
  HookHandler(P('ScriptProcessorNode'), 'onaudioprocess');
  for (const n of ['onsuccess', 'onerror']) HookHandler(P('IDBRequest'), n);
  for (const n of ['onupgradeneeded', 'onblocked']) HookHandler(P('IDBOpenDBRequest'), n);
  for (const n of ['oncomplete', 'onerror', 'onabort']) HookHandler(P('IDBTransaction'), n);
  for (const n of ['onload', 'onerror', 'onprogress', 'onloadend', 'ontimeout']) HookHandler(P('XMLHttpRequestEventTarget'), n);
  HookHandler(P('XMLHttpRequest'), 'onreadystatechange');
  for (const n of ['onload', 'onerror', 'onloadend']) HookHandler(P('FileReader'), n);

  // ---- animation frames ----
  let frame = null;  // the record of the frame whose rAF callbacks are running
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((t) => {
    if (probe.recording && (!frame || frame.t !== t)) {
      frame = { t, at: now(), raf: 0, drew: false, ...pending };
      pending = Fresh();
      probe.frames.push(frame);
    }
    drewThisCallback = false;
    depth++;
    const t0 = now();
    try {
      cb(t);
    } finally {
      depth--;
      const ms = now() - t0;
      if (probe.recording) {
        (drewThisCallback ? probe.work : probe.idleWork).push(ms);
        if (frame && frame.t === t) {
          frame.raf += ms;
          frame.drew = frame.drew || drewThisCallback;
        }
      }
      if (probe.playable === null && window.lastline && window.lastline.playable) probe.playable = now();
    }
  });
  // Starts a recording afresh: callbacks before this moment belong to no frame.
  probe.start = () => {
    probe.frames = [];
    probe.work = [];
    probe.idleWork = [];
    pending = Fresh();
    frame = null;
    probe.recording = true;
  };
  probe.stop = () => {
    probe.recording = false;
    return probe.frames;
  };

  for (const name of ['instantiate', 'instantiateStreaming']) {
    const f = WebAssembly[name];
    if (typeof f !== 'function') continue;
    WebAssembly[name] = function (...args) {
      return f.apply(this, args).then((r) => {
        const inst = r.instance || r;
        const mem = inst && inst.exports && Object.values(inst.exports).find((v) => v instanceof WebAssembly.Memory);
        if (mem) probe.memories.push(mem);
        return r;
      });
    };
  }
  probe.bytesUntil = Bytes;
  probe.wasmBytes = () => probe.memories.reduce((n, m) => n + m.buffer.byteLength, 0);
})();
