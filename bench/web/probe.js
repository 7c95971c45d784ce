// Injected before any script of a measured page (Page.addScriptToEvaluateOnNewDocument), the
// same for the game and for the reference pages, so every figure is taken the same way:
//  - firstDraw: performance.now() (ms since navigation start) at the first draw call on any
//    canvas (WebGL draw or clear, or a 2D fill/stroke/text/image), and the bytes the page had
//    fully received by then (bytesUntil(ms) for another moment);
//  - frames: the duration of every requestAnimationFrame callback (the page's frame work),
//    marked with whether it drew;
//  - playable: the first time window.lastline.playable read true at the end of a frame;
//  - wasm: the memory of the last WebAssembly instance made.
(() => {
  const probe = {
    firstDraw: null,
    firstDrawBytes: null,
    playable: null,
    work: [],       // ms per callback that drew, in order
    idleWork: [],   // ms per callback that did not draw
    recording: false,
    memories: [],
  };
  Object.defineProperty(window, '__probe', { value: probe, enumerable: false });
  let drewThisCallback = false;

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
      probe.firstDraw = performance.now();
      // Resource entries land a moment later than the bytes: read them after this task.
      setTimeout(() => { probe.firstDrawBytes = Bytes(probe.firstDraw); }, 0);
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

  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((t) => {
    drewThisCallback = false;
    const t0 = performance.now();
    try {
      cb(t);
    } finally {
      const ms = performance.now() - t0;
      if (probe.recording) (drewThisCallback ? probe.work : probe.idleWork).push(ms);
      if (probe.playable === null && window.lastline && window.lastline.playable) probe.playable = performance.now();
    }
  });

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
