// The picture worker's message loop (linked after the module with --post-js).
//   in:  { id, bytes: ArrayBuffer }                  (transferred)
//   out: { id, ok: true, width, height, rgba: ArrayBuffer }  (transferred), or { id, ok: false }
//        for a file that is not a picture we read; { failed: why } once if the module cannot run
// Requests that arrive while the module is still starting wait for it; they are answered in
// the order they came.
(function () {
  const waiting = [];
  let ready = false;
  function decode(message) {
    const id = message.id;
    const bytes = new Uint8Array(message.bytes);
    const input = _malloc(Math.max(bytes.length, 1));
    const size = _malloc(8);
    let answer = { id: id, ok: false };
    const transfer = [];
    try {
      HEAPU8.set(bytes, input);
      const pixels = _lastline_png_decode(input, bytes.length, size);
      if (pixels) {
        const width = HEAP32[size >> 2], height = HEAP32[(size >> 2) + 1];
        const rgba = HEAPU8.slice(pixels, pixels + width * height * 4).buffer;
        answer = { id: id, ok: true, width: width, height: height, rgba: rgba };
        transfer.push(rgba);
      }
    } finally {
      _lastline_png_release();
      _free(input);
      _free(size);
    }
    postMessage(answer, transfer);
  }
  self.onmessage = function (e) {
    if (ready) decode(e.data);
    else waiting.push(e.data);
  };
  Module.onAbort = function (what) { postMessage({ failed: String(what) }); };
  Module.onRuntimeInitialized = function () {
    ready = true;
    while (waiting.length) decode(waiting.shift());
  };
})();
