'use strict';
// The shot comparison on pictures made here: what two renderers may differ by passes, what a
// broken screen differs by fails. Run: node --test tests/web/lib/
const test = require('node:test');
const assert = require('node:assert');
const png = require('./png');
const { Compare } = require('./compare');

// An off-white picture with an ink disc of radius r at (cx, cy), anti-aliased over one pixel.
function Picture({ w = 200, h = 160, cx = 100, cy = 80, r = 40, shade = 0 } = {}) {
  const rgba = Buffer.alloc(w * h * 4);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const cover = Math.min(1, Math.max(0, r - Math.hypot(x + 0.5 - cx, y + 0.5 - cy) + 0.5));
      const i = (y * w + x) * 4;
      const mix = (bg, fg) => Math.round(bg + (fg - bg) * cover) + shade;
      rgba[i] = mix(255, 43);
      rgba[i + 1] = mix(248, 45);
      rgba[i + 2] = mix(236, 66);
      rgba[i + 3] = 255;
    }
  }
  return { width: w, height: h, rgba };
}

test('the same picture, a shade lighter or moved by a fraction of a pixel, matches', () => {
  const base = Picture();
  for (const other of [Picture(), Picture({ shade: -12 }), Picture({ cx: 100.6, cy: 80.4 }), Picture({ r: 40.7 })]) {
    const r = Compare(base, other);
    assert.ok(r.same, r.why);
  }
});

test('a missing, moved or recoloured shape and a blank frame do not match', () => {
  const base = Picture();
  const blank = Picture({ r: 0 });
  for (const [what, other] of [['missing', blank], ['moved 6 px', Picture({ cx: 106 })], ['smaller', Picture({ r: 34 })]]) {
    const r = Compare(base, other);
    assert.ok(!r.same, `${what}: ${r.why}`);
  }
  const recoloured = Picture();
  for (let i = 0; i < recoloured.rgba.length; i += 4) if (recoloured.rgba[i] < 100) recoloured.rgba[i] = 200;
  assert.ok(!Compare(base, recoloured).same);
});

test('a small solid area fails even where the differing fraction is small', () => {
  const base = Picture({ w: 720, h: 1280, cx: 360, cy: 640, r: 200 });
  const marked = Picture({ w: 720, h: 1280, cx: 360, cy: 640, r: 200 });
  // A 40 x 20 block (0.09 % of the picture) in the error colour.
  for (let y = 100; y < 120; y++) for (let x = 100; x < 140; x++) marked.rgba.set([255, 107, 107, 255], (y * 720 + x) * 4);
  const r = Compare(base, marked);
  assert.ok(r.fraction < 0.01);
  assert.ok(!r.same, r.why);
});

test('pictures of different sizes do not match', () => {
  assert.ok(!Compare(Picture(), Picture({ w: 201 })).same);
});

test('a PNG written here reads back the same', () => {
  const p = Picture({ w: 37, h: 23, cx: 18, cy: 11, r: 9 });
  const back = png.Decode(png.Encode(p));
  assert.deepStrictEqual([back.width, back.height], [37, 23]);
  assert.ok(back.rgba.equals(p.rgba));
  assert.throws(() => png.Decode(Buffer.from('not a png at all')));
});
