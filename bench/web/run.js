#!/usr/bin/env node
'use strict';
// Figures of the browser edition against reference pages, side by side in one run and in the
// same browser (Debian's chromium, headless, software WebGL):
//   first visit: navigation -> first frame (and -> playable level) against a plain-JS canvas
//                page drawing the same picture; bytes before the first frame; the whole edition
//   frame work:  per-frame main-thread script time (rAF callbacks plus the other callbacks since
//                the previous frame, see probe.js) and the interval between presented frames,
//                while a 1,000-point stroke is drawn and during the win, against a bare SDL page
//                (same emscripten, same SDL) drawing two textures and a line, under the same
//                stroke's pointer events and without input
//   memory:      the tab after level 1 against after 165 levels
//
//   node bench/web/run.js [--page DIR] [--bare DIR] [--res DIR] [--runs N] [--levels N]
//                         [--only first|frames|memory|refs] [--json FILE] [--verbose]
//
// --page: the built game page; --bare: the built bare SDL page (bench/web/sdl, see build-bare.sh);
// --res: the folder with Font/ and UI/ for the canvas page (the desktop build's resources).
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { Browser, NewProfile, Sleep } = require('../../tests/web/lib/browser');
const { Serve } = require('../../tests/web/lib/server');
const game = require('../../tests/web/lib/game');
const { Args, LongStroke, RunMain } = require('./common');

const kRoot = path.resolve(__dirname, '../..');
const args = Args(['verbose']);
const pageDir = path.resolve(args.page || path.join(kRoot, 'build-web/page'));
const bareDir = path.resolve(args.bare || path.join(kRoot, 'build-web/bench/sdl'));
const resDir = path.resolve(args.res || path.join(kRoot, 'build/resources'));
const runs = Number(args.runs || 5);
const levels = Number(args.levels || 165);
const log = args.verbose ? (l) => console.log(l) : () => {};
const probe = fs.readFileSync(path.join(__dirname, 'probe.js'), 'utf8');

function Median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.floor((s.length - 1) / 2)] : NaN;
}
function Pct(xs, p) {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.ceil((p / 100) * s.length) - 1)] : NaN;
}
const Mb = (n) => `${(n / 1e6).toFixed(2)} MB`;
const Ms = (n) => `${n.toFixed(1)} ms`;
const Ms2 = (n) => `${n.toFixed(2)} ms`;

const kIsolated = { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' };

async function WithBrowser(fn) {
  const profile = NewProfile('bench');
  const b = await Browser.Launch({ profile, log });
  try {
    return await fn(b);
  } finally {
    await b.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// A tab with the probe in place before the page's first script.
async function ProbedPage(b, opts) {
  const s = await b.newPage(opts);
  await s.send('Page.addScriptToEvaluateOnNewDocument', { source: probe });
  return s;
}

// The whole edition: every file of the page, as stored and as gzip sends it.
function Edition(dir) {
  let raw = 0, packed = 0, files = 0;
  const walk = (d) => {
    for (const e of fs.readdirSync(d, { withFileTypes: true })) {
      const p = path.join(d, e.name);
      if (e.isDirectory()) walk(p);
      else {
        const buf = fs.readFileSync(p);
        files++;
        raw += buf.length;
        packed += /\.(png|ogg|jpg|webm|mp4)$/i.test(e.name) ? buf.length : zlib.gzipSync(buf, { level: 9 }).length;
      }
    }
  };
  walk(dir);
  return { files, raw, packed };
}

// ---- first visit ----

// The browser's GPU process and compositor start on the first canvas any page shows, which a
// player's long-running browser has done long before: a page that draws once warms them first.
const kWarmUp = 'data:text/html,<canvas id=c></canvas><script>const g=c.getContext("webgl");' +
  'g.clearColor(1,0,0,1);g.clear(g.COLOR_BUFFER_BIT);document.createElement("canvas").getContext("2d").fillRect(0,0,9,9)</script>';

async function FirstVisit(url, { playable = false } = {}) {
  return WithBrowser(async (b) => {
    const s = await ProbedPage(b);
    await Browser.Goto(s, kWarmUp);
    await Sleep(500);
    await s.send('Network.enable');
    await s.send('Network.setCacheDisabled', { cacheDisabled: true });
    await Browser.Goto(s, url, 60000);
    await s.poll('window.__probe.firstDraw !== null && (!window.lastline || window.lastline.ready)', 60000, 'a first frame');
    if (playable) await s.poll('window.__probe.playable !== null', 60000, 'a playable level');
    // The first frame: the page's own loading screen where it draws one (lastline.pageFrameMs),
    // else the first draw on any canvas; the game says when its wasm presented its first frame.
    return s.eval(`(() => { const L = window.lastline;
                    const first = (L && L.pageFrameMs) || (L && L.firstFrameMs) || __probe.firstDraw;
                    return { firstDraw: first, bytes: __probe.bytesUntil(first), playable: __probe.playable,
                      wasmFrame: L ? L.firstFrameMs : null, bytesWasmFrame: L ? __probe.bytesUntil(L.firstFrameMs) : null,
                      all: performance.getEntriesByType('resource').reduce((n, e) => n + (e.transferSize || 0),
                           performance.getEntriesByType('navigation')[0].transferSize || 0) }; })()`);
  });
}

async function BenchFirstVisit(urls, out) {
  const game = [], canvas = [];
  // Alternating, so a busy moment of the machine falls on both.
  for (let i = 0; i < runs; i++) {
    canvas.push(await FirstVisit(urls.canvas));
    game.push(await FirstVisit(urls.game, { playable: true }));
    log(`  run ${i + 1}: canvas ${Ms(canvas[i].firstDraw)}, game ${Ms(game[i].firstDraw)} / wasm ${Ms(game[i].wasmFrame)} / playable ${Ms(game[i].playable)}`);
  }
  const g = Median(game.map((r) => r.firstDraw));
  const c = Median(canvas.map((r) => r.firstDraw));
  const wasm = Median(game.map((r) => r.wasmFrame));
  const edition = Edition(pageDir);
  out.firstVisit = {
    runs,
    gameFirstFrameMs: g,
    canvasFirstFrameMs: c,
    ratio: g / c,
    gameWasmFrameMs: wasm,
    wasmRatio: wasm / c,
    gamePlayableMs: Median(game.map((r) => r.playable)),
    bytesBeforeWasmFrame: Median(game.map((r) => r.bytesWasmFrame)),
    bytesBeforeFirstFrame: Median(game.map((r) => r.bytes)),
    bytesUntilPlayable: Median(game.map((r) => r.all)),
    canvasBytesBeforeFirstFrame: Median(canvas.map((r) => r.bytes)),
    edition,
  };
  console.log(`first visit (median of ${runs}, fresh profile each):`);
  const P = out.firstVisit.gamePlayableMs;
  console.log(`  first frame (the page's loading screen): game ${Ms(g)}, canvas page ${Ms(c)}: ${(g / c).toFixed(2)}x (goal <= 2x)`);
  console.log(`  first frame drawn by the wasm: ${Ms(wasm)}: ${(wasm / c).toFixed(2)}x the canvas page`);
  console.log(`  playable level 1: ${Ms(P)}: ${(P / c).toFixed(2)}x the canvas page`);
  console.log(`  bytes before the first frame (as sent, gzip): game ${Mb(out.firstVisit.bytesBeforeFirstFrame)} (goal <= 2.5 MB), canvas page ${Mb(out.firstVisit.canvasBytesBeforeFirstFrame)}`);
  console.log(`  bytes before the wasm's first frame: ${Mb(out.firstVisit.bytesBeforeWasmFrame)}`);
  console.log(`  bytes until playable: ${Mb(out.firstVisit.bytesUntilPlayable)}`);
  console.log(`  whole edition: ${edition.files} files, ${Mb(edition.raw)} stored, ${Mb(edition.packed)} gzip`);
}

// ---- frame work ----

function Summary(xs) {
  return { frames: xs.length, p50: Pct(xs, 50), p99: Pct(xs, 99), max: Math.max(...xs) };
}
const Fig = (s) => `p50 ${Ms2(s.p50)} / p99 ${Ms2(s.p99)} / max ${Ms(s.max)}`;

// The figures of one recording (probe.js's frame records): each frame's work (its rAF callbacks
// plus every hooked callback since the previous frame), the rAF-only figure beside it, the time
// of the other callbacks by kind, and the interval between presented frames (frames that drew).
function FrameSummary(frames, kinds) {
  const work = frames.map((f) => f.raf + kinds.reduce((n, k) => n + f[k], 0));
  const between = {};
  for (const k of kinds) {
    const xs = frames.map((f) => f[k]);
    between[k] = { totalMs: xs.reduce((a, b) => a + b, 0), maxMs: xs.length ? Math.max(...xs) : 0, frames: xs.filter((x) => x > 0).length };
  }
  const Gaps = (ts) => {
    const gaps = ts.slice(1).map((t, i) => t - ts[i]);
    const p50 = Pct(gaps, 50);
    return { ...Summary(gaps), over1_5: gaps.filter((g) => g > 1.5 * p50).length };
  };
  return {
    ...Summary(work),
    raf: Summary(frames.map((f) => f.raf)),
    between,
    // Between frames that drew (a frame the game chose not to draw counts as a gap here) and
    // between the browser's animation frames (a gap there is a frame the browser did not run).
    interval: Gaps(frames.filter((f) => f.drew).map((f) => f.t)),
    rafInterval: Gaps(frames.map((f) => f.t)),
  };
}
function FrameLines(name, s) {
  const b = Object.entries(s.between).filter(([, v]) => v.totalMs > 0)
    .map(([k, v]) => `${k} ${Ms(v.totalMs)} in ${v.frames} (max ${Ms2(v.maxMs)})`).join(', ');
  const Gap = (i) => `p50 ${Ms(i.p50)} / p99 ${Ms(i.p99)} / max ${Ms(i.max)}, ${i.over1_5} of ${i.frames} over 1.5x the p50`;
  return [
    `${name}: ${s.frames} frames (${s.interval.frames + 1} drew); work ${Fig(s)}; rAF only ${Fig(s.raf)}`,
    `    other callbacks: ${b || 'none'}`,
    `    interval between presented frames: ${Gap(s.interval)}`,
    `    between animation frames: ${Gap(s.rafInterval)}`,
  ].join('\n');
}

// The probe's frame figures over one stretch: fn() runs while recording (or ms pass).
async function Record(s, what) {
  const kinds = await s.eval('__probe.kinds');
  if (!(await s.eval('window.crossOriginIsolated'))) console.log('  (the page is not cross-origin isolated: times in 0.1 ms steps)');
  await s.eval('__probe.start()');
  if (typeof what === 'number') await Sleep(what);
  else await what();
  return FrameSummary(await s.eval('__probe.stop()'), kinds);
}

async function BenchFrames(urls, out) {
  // 1,000 points asked over 4 s; the driver waits for each event to be handled, so the stroke
  // takes about one frame per point.
  const strokeMs = 4000;
  const result = {};
  let pts;
  await WithBrowser(async (b) => {
    // The game: a long stroke, then the win.
    const s = await ProbedPage(b);
    await Browser.Goto(s, urls.game, 60000);
    await game.WaitReady(s);
    await game.WaitPlayable(s);
    await Sleep(1000);
    pts = await game.ToClient(s, LongStroke());
    result.gameStroke = await Record(s, () => game.Stroke(s, pts, { seconds: strokeMs / 1000 }));
    await Sleep(1500);
    await game.WaitPlayable(s);
    const hint = await game.ToClient(s, await s.eval('window.lastline.hint()'));
    await game.Stroke(s, hint, { seconds: 0.6 });
    result.gameWin = await Record(s, 2500);
    await s.send('Page.close').catch(() => {});
    // The bare SDL page in the same browser: as it stands (the win's reference), then under the
    // same stroke (the stroke's reference: SDL's own handling of each pointer event is in both).
    const r = await ProbedPage(b);
    await Browser.Goto(r, urls.bare, 60000);
    await r.poll('window.bench && window.bench.ready', 30000, 'the bare page');
    await Sleep(1000);
    result.bare = await Record(r, strokeMs);
    result.bareStroke = await Record(r, () => game.Stroke(r, pts, { seconds: strokeMs / 1000 }));
  });
  const { gameStroke: st, gameWin: wn, bare, bareStroke: bs } = result;
  out.frames = {
    ...result,
    strokeP99Ratio: st.p99 / bs.p99,
    winP99Ratio: wn.p99 / bare.p99,
    strokeRafP99Ratio: st.raf.p99 / bs.raf.p99,
    winRafP99Ratio: wn.raf.p99 / bare.raf.p99,
    strokeP50Ratio: st.p50 / bs.p50,
    strokeRafP50Ratio: st.raf.p50 / bs.raf.p50,
  };
  const f = out.frames;
  console.log('frame work (main-thread script time per frame: rAF callbacks + hooked callbacks since the previous frame; same browser):');
  console.log('  ' + FrameLines('game, 1,000-point stroke', st));
  console.log('  ' + FrameLines('bare SDL page, the same stroke', bs));
  console.log('  ' + FrameLines('game, the win', wn));
  console.log('  ' + FrameLines('bare SDL page, no input', bare));
  console.log(`  p99 ratio: stroke ${f.strokeP99Ratio.toFixed(2)}x (to the bare page under the stroke), win ${f.winP99Ratio.toFixed(2)}x ` +
              `(to the bare page, no input) (goal <= 1.0x); rAF only: stroke ${f.strokeRafP99Ratio.toFixed(2)}x, win ${f.winRafP99Ratio.toFixed(2)}x`);
  console.log(`  p50 ratio: stroke ${f.strokeP50Ratio.toFixed(2)}x, rAF only ${f.strokeRafP50Ratio.toFixed(2)}x`);
}

// ---- memory ----

async function Memory(b, s) {
  await s.send('HeapProfiler.enable');
  await s.send('HeapProfiler.collectGarbage');
  const heap = await s.send('Runtime.getHeapUsage');
  const wasm = await s.eval('__probe.wasmBytes()');
  // What the game's heap holds (the wasm memory above is its peak: it never shrinks).
  const heapInUse = await s.eval('window.lastline.heapInUse ? window.lastline.heapInUse() : null');
  // Resident sizes of the renderer and GPU processes (textures live in the GPU process).
  let renderer = 0, gpu = 0;
  try {
    const info = await b.send('SystemInfo.getProcessInfo');
    for (const p of info.processInfo) {
      const status = fs.readFileSync(`/proc/${p.id}/status`, 'utf8');
      const kb = Number((status.match(/VmRSS:\s+(\d+)/) || [0, 0])[1]) * 1024;
      if (p.type === 'renderer') renderer += kb;
      if (p.type === 'GPU') gpu += kb;
    }
  } catch (e) {
    log(`  process sizes not read: ${e.message}`);
  }
  return { jsHeap: heap.usedSize, wasm, heapInUse, renderer, gpu };
}

async function BenchMemory(urls, out) {
  const result = await WithBrowser(async (b) => {
    const s = await ProbedPage(b);
    await Browser.Goto(s, urls.game, 60000);
    await game.WaitReady(s);
    const t0 = Date.now();
    let after1 = null;
    for (let n = 1; n <= levels; n++) {
      await game.WinLevel(s);
      await game.NextLevel(s);
      if (n === 1) {
        await Sleep(1000);
        after1 = await Memory(b, s);
      }
      if (n % 20 === 0) log(`  ${n} levels, ${((Date.now() - t0) / 1000).toFixed(0)} s`);
    }
    await Sleep(1000);
    return { after1, afterAll: await Memory(b, s), seconds: (Date.now() - t0) / 1000 };
  });
  out.memory = result;
  const { after1: a, afterAll: z } = result;
  console.log(`memory of the tab, after level 1 -> after ${levels} levels (${result.seconds.toFixed(0)} s of play):`);
  console.log(`  wasm memory ${Mb(a.wasm)} -> ${Mb(z.wasm)} (its peak); in use in the game's heap ${Mb(a.heapInUse || 0)} -> ${Mb(z.heapInUse || 0)}; JS heap ${Mb(a.jsHeap)} -> ${Mb(z.jsHeap)}`);
  console.log(`  renderer process ${Mb(a.renderer)} -> ${Mb(z.renderer)}; GPU process ${Mb(a.gpu)} -> ${Mb(z.gpu)}`);
}

// The reference pages alone (a check of the driver and of the pages where no game page is built).
async function BenchRefs(urls, out) {
  const canvas = [];
  for (let i = 0; i < runs; i++) canvas.push(await FirstVisit(urls.canvas));
  out.refs = { canvasFirstFrameMs: Median(canvas.map((r) => r.firstDraw)), canvasBytes: Median(canvas.map((r) => r.bytes)) };
  console.log(`canvas page: first frame ${Ms(out.refs.canvasFirstFrameMs)}, ${Mb(out.refs.canvasBytes)} before it`);
  if (!fs.existsSync(bareDir)) return;
  await WithBrowser(async (b) => {
    const r = await ProbedPage(b);
    await Browser.Goto(r, urls.bare, 60000);
    await r.poll('window.bench && window.bench.ready', 30000, 'the bare page');
    out.refs.bare = await Record(r, 4000);
    console.log('  ' + FrameLines('bare SDL page', out.refs.bare));
  });
}

async function Main() {
  const roots = { '/': pageDir, '/ref/canvas/': path.join(__dirname, 'canvas'), '/ref/res/': resDir };
  if (fs.existsSync(bareDir)) roots['/ref/sdl/'] = bareDir;
  // Cross-origin isolated, so performance.now() has 5 µs steps rather than 100 µs: a frame's
  // work is a fraction of a millisecond. Every file is our server's own.
  const server = await Serve(roots, { log, headers: kIsolated });
  const urls = {
    game: server.url + '/',
    canvas: server.url + '/ref/canvas/?res=../res/',
    bare: server.url + '/ref/sdl/',
  };
  const out = { when: new Date().toISOString() };
  const only = args.only;
  try {
    if (!only || only === 'first') await BenchFirstVisit(urls, out);
    if (!only || only === 'frames') await BenchFrames(urls, out);
    if (!only || only === 'memory') await BenchMemory(urls, out);
    if (only === 'refs') await BenchRefs(urls, out);
  } finally {
    await server.stop();
  }
  if (args.json) fs.writeFileSync(args.json, JSON.stringify(out, null, 2) + '\n');
}

RunMain(Main);
