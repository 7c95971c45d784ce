'use strict';
// Compares two screenshots of the same screen drawn by two renderers (the desktop's software
// renderer and the page's WebGL). They never match bit for bit: edges of anti-aliased shapes,
// scaled textures and glyphs land a shade or a pixel apart, and a line of text laid out by
// another build of the font library (the desktop's shapes with HarfBuzz, the page's without)
// ends up to 3 px longer. So a pixel counts as different only
// when nothing within `radius` pixels of it in the other shot is within `tolerance` of it on
// every channel (in both directions), and a shot matches when at most `maxFraction` of its
// pixels are different. Edge differences are thin; a moved widget, a missing stroke, a bar
// that did not fill, a wrong colour or a blank frame leave solid areas of difference: so the
// shot also fails when more than `maxSolid` different pixels have all eight neighbours
// different too.

const kDefaults = { tolerance: 40, radius: 3, maxFraction: 0.01, maxSolid: 100 };

function Near(src, other, w, h, x, y, radius, tol) {
  const i = (y * w + x) * 4;
  const r = src[i], g = src[i + 1], b = src[i + 2];
  for (let dy = -radius; dy <= radius; dy++) {
    const yy = y + dy;
    if (yy < 0 || yy >= h) continue;
    for (let dx = -radius; dx <= radius; dx++) {
      const xx = x + dx;
      if (xx < 0 || xx >= w) continue;
      const j = (yy * w + xx) * 4;
      if (Math.abs(other[j] - r) <= tol && Math.abs(other[j + 1] - g) <= tol && Math.abs(other[j + 2] - b) <= tol) {
        return true;
      }
    }
  }
  return false;
}

// Returns { same, differing, fraction, meanDelta, diff } where `diff` is an RGBA picture (the
// expected shot greyed out, different pixels in magenta) for a failure report.
function Compare(expected, actual, options = {}) {
  const { tolerance, radius, maxFraction, maxSolid } = { ...kDefaults, ...options };
  if (expected.width !== actual.width || expected.height !== actual.height) {
    return {
      same: false,
      why: `size ${actual.width} x ${actual.height}, expected ${expected.width} x ${expected.height}`,
      differing: expected.width * expected.height, fraction: 1, meanDelta: 255, diff: null,
    };
  }
  const { width: w, height: h } = expected;
  const a = expected.rgba, b = actual.rgba;
  const diff = Buffer.alloc(w * h * 4);
  const bad = new Uint8Array(w * h);
  let differing = 0, delta = 0;
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = (y * w + x) * 4;
      const d = Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2]));
      delta += d;
      if (d > tolerance && (!Near(a, b, w, h, x, y, radius, tolerance) || !Near(b, a, w, h, x, y, radius, tolerance))) {
        bad[y * w + x] = 1;
        differing++;
        diff[i] = 255; diff[i + 1] = 0; diff[i + 2] = 255;
      } else {
        const grey = (a[i] + a[i + 1] + a[i + 2]) / 3;
        diff[i] = diff[i + 1] = diff[i + 2] = 128 + grey / 2;
      }
      diff[i + 3] = 255;
    }
  }
  let solid = 0;
  for (let y = 1; y < h - 1; y++) {
    for (let x = 1; x < w - 1; x++) {
      const i = y * w + x;
      if (bad[i] && bad[i - 1] && bad[i + 1] && bad[i - w] && bad[i + w] && bad[i - w - 1] && bad[i - w + 1] &&
          bad[i + w - 1] && bad[i + w + 1]) {
        solid++;
      }
    }
  }
  const fraction = differing / (w * h);
  return {
    same: fraction <= maxFraction && solid <= maxSolid,
    why: `${(fraction * 100).toFixed(2)} % of pixels differ (at most ${(maxFraction * 100).toFixed(2)} %), ` +
         `${solid} in solid areas (at most ${maxSolid})`,
    differing, fraction, solid, meanDelta: delta / (w * h), diff: { width: w, height: h, rgba: diff },
  };
}

module.exports = { Compare, kDefaults };
