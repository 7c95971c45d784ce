'use strict';
// The game page as a test sees it: open it, wait for its state, draw strokes with a mouse or a
// finger where the game's design points land on the page.
const { Browser, Sleep } = require('./browser');

// Opens `url` in a new tab of `browser` and waits for the first frame.
async function OpenGame(browser, url, { touch = false, width = 720, height = 1280, timeoutMs = 60000 } = {}) {
  const s = await browser.newPage({ width, height, mobile: touch, deviceScaleFactor: 1 });
  if (touch) await s.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await Browser.Goto(s, url, timeoutMs);
  await WaitReady(s, timeoutMs);
  return s;
}

async function WaitReady(s, timeoutMs = 60000) {
  await s.poll('window.lastline && (window.lastline.error || window.lastline.ready)', timeoutMs, 'first frame');
  const error = await s.eval('window.lastline.error || null');
  if (error) throw new Error(`the page shows an error: ${error}`);
}

function WaitPlayable(s, timeoutMs = 60000) {
  return s.poll('window.lastline.playable === true', timeoutMs, 'a playable level');
}

// Design points (origin bottom left) to the page's CSS pixels.
function ToClient(s, points) {
  return s.eval(`(${JSON.stringify(points)}).map(([x, y]) => window.lastline.toClient(x, y))`);
}

// One stroke through `points` (CSS pixels) over `seconds`, as a mouse or as one finger, with
// the events spaced like a real pointer's (about one per frame).
async function Stroke(s, points, { touch = false, seconds = 0.8 } = {}) {
  const steps = Math.max(points.length, Math.round(seconds * 60));
  const path = Resample(points, steps);
  const gap = (seconds * 1000) / steps;
  const send = (type, [x, y]) =>
    touch
      ? s.send('Input.dispatchTouchEvent', {
          type: { down: 'touchStart', move: 'touchMove', up: 'touchEnd' }[type],
          touchPoints: type === 'up' ? [] : [{ x, y, id: 0, radiusX: 4, radiusY: 4, force: 1 }],
        })
      : s.send('Input.dispatchMouseEvent', {
          type: { down: 'mousePressed', move: 'mouseMoved', up: 'mouseReleased' }[type],
          x, y, button: 'left', buttons: type === 'up' ? 0 : 1, clickCount: 1,
        });
  if (!touch) await s.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: path[0][0], y: path[0][1] });
  await send('down', path[0]);
  for (const p of path.slice(1)) {
    await Sleep(gap);
    await send('move', p);
  }
  await Sleep(gap);
  await send('up', path[path.length - 1]);
}

// Evenly spaced points along a polyline.
function Resample(points, n) {
  if (points.length < 2 || n <= points.length) return points;
  const lengths = [0];
  for (let i = 1; i < points.length; i++) {
    lengths.push(lengths[i - 1] + Math.hypot(points[i][0] - points[i - 1][0], points[i][1] - points[i - 1][1]));
  }
  const total = lengths[lengths.length - 1];
  const out = [];
  let j = 1;
  for (let k = 0; k < n; k++) {
    const d = (total * k) / (n - 1);
    while (j < points.length - 1 && lengths[j] < d) j++;
    const seg = lengths[j] - lengths[j - 1] || 1;
    const t = Math.min(1, Math.max(0, (d - lengths[j - 1]) / seg));
    out.push([points[j - 1][0] + (points[j][0] - points[j - 1][0]) * t, points[j - 1][1] + (points[j][1] - points[j - 1][1]) * t]);
  }
  return out;
}

// Draws the current level's solution (its hint line) and waits for the win.
async function WinLevel(s, { touch = false } = {}) {
  await WaitPlayable(s);
  const hint = await s.eval('window.lastline.hint()');
  if (!Array.isArray(hint) || hint.length < 2) throw new Error('the level has no hint line');
  await Stroke(s, await ToClient(s, hint), { touch });
  await s.poll("window.lastline.active('Canvas/GamePlayPanel/WinGroup')", 15000, 'the win');
}

// Taps (or clicks) the centre of an interface object.
async function Press(s, objectPath, { touch = false } = {}) {
  const c = await s.eval(`window.lastline.center(${JSON.stringify(objectPath)})`);
  if (!c) throw new Error(`no object ${objectPath}`);
  const [[x, y]] = await ToClient(s, [c]);
  // Held until the game has stepped two frames, so a slow frame never sees down and up at once.
  const frames = () => s.eval('window.lastline.frames');
  const send = (type) =>
    touch
      ? s.send('Input.dispatchTouchEvent', {
          type: type === 'down' ? 'touchStart' : 'touchEnd',
          touchPoints: type === 'down' ? [{ x, y, id: 0, radiusX: 4, radiusY: 4, force: 1 }] : [],
        })
      : s.send('Input.dispatchMouseEvent', {
          type: type === 'down' ? 'mousePressed' : 'mouseReleased', x, y, button: 'left',
          buttons: type === 'down' ? 1 : 0, clickCount: 1,
        });
  if (!touch) await s.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
  const f0 = await frames();
  await send('down');
  await s.poll(`window.lastline.frames >= ${f0 + 2}`, 10000, 'two frames with the finger down');
  await send('up');
}

// After a win: lets the win sequence play, answers the rate prompt with "not now" where it
// comes up, and presses next; resolves once the next level is playable.
async function NextLevel(s, { touch = false } = {}) {
  await Sleep(1500);
  if (await s.eval("window.lastline.active('Canvas/RatePopup')")) {
    await Sleep(1000);
    await Press(s, 'Canvas/RatePopup/Box/NotNowButton', { touch });
    await s.poll("!window.lastline.active('Canvas/RatePopup')", 5000, 'the rate prompt gone');
    await Sleep(500);
  }
  await Press(s, 'Canvas/GamePlayPanel/WinGroup/NextButton', { touch });
  await WaitPlayable(s);
}

module.exports = { NextLevel, OpenGame, WaitReady, WaitPlayable, ToClient, Stroke, WinLevel, Press, Resample };
