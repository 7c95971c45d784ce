#!/usr/bin/env node
'use strict';
// Where the page's time goes during the win: the DevTools CPU profiler over the same win the
// frame bench measures (level 1 won by its hint line after a long stroke), printed per frame.
//
//   node bench/web/profile.js [--page DIR] [--top N] [--over MS] [--tree MS] [--interval US] [--no-long-stroke]
//                             [--json FILE] [--verbose]
//
// Build the page with function names first (LASTLINE_WEB_PROFILING=1 scripts/web.sh, into a
// build folder of its own: LASTLINE_WEB_BUILD=build-web-prof), else wasm functions show as
// wasm-function[N]. For every animation frame, idle callback, timer and message event from the
// winning stroke's lift on that took longer than --over (default 0.7 ms), it prints its length
// and the functions with the most self time in it (--tree MS: its call tree instead, down to
// calls of at least MS); then the self time summed over the whole win.
//
// Frames are told apart by the callbacks' own functions: a wrapper of ours around each kind of
// callback (installed before the page's first script) shows in every sample taken inside it.
const fs = require('node:fs');
const path = require('node:path');
const { Browser, NewProfile, Sleep } = require('../../tests/web/lib/browser');
const { Serve } = require('../../tests/web/lib/server');
const game = require('../../tests/web/lib/game');
const { Args, LongStroke, RunMain } = require('./common');

const kRoot = path.resolve(__dirname, '../..');
const args = Args(['verbose', 'no-long-stroke']);
const pageDir = path.resolve(args.page || path.join(kRoot, 'build-web-prof/page'));
const top = Number(args.top || 8);
const overMs = Number(args.over || 0.7);
const intervalUs = Number(args.interval || 50);
const log = args.verbose ? (l) => console.log(l) : () => {};

// Named wrappers, so the profile's stacks say which callback a sample fell in.
const kMarkers = `(() => {
  window.__ll_links = 0;  // shader programs linked so far
  for (const C of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!C) continue;
    const link = C.prototype.linkProgram;
    C.prototype.linkProgram = function (p) { window.__ll_links++; return link.call(this, p); };
  }
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf(function __ll_frame(t) { return cb(t); });
  if (window.requestIdleCallback) {
    const ric = window.requestIdleCallback.bind(window);
    window.requestIdleCallback = (cb, o) => ric(function __ll_idle(d) { return cb(d); }, o);
  }
  const st = window.setTimeout.bind(window);
  window.setTimeout = (cb, ...rest) => typeof cb === 'function' ? st(function __ll_timer(...a) { return cb(...a); }, ...rest) : st(cb, ...rest);
  const add = EventTarget.prototype.addEventListener;
  EventTarget.prototype.addEventListener = function (type, fn, o) {
    if (type === 'message' && typeof fn === 'function') {
      const w = function __ll_message(e) { return fn.call(this, e); };
      return add.call(this, type, w, o);
    }
    return add.call(this, type, fn, o);
  };
})();`;
const kKinds = { __ll_frame: 'frame', __ll_idle: 'idle', __ll_timer: 'timer', __ll_message: 'message' };

// One entry per callback run: its kind, start and end (µs, the profile's clock) and the self
// samples of every function inside it.
function Split(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  // For each node: the outermost marker above it (or null), memoised.
  const kindOf = new Map();
  const Kind = (id) => {
    if (kindOf.has(id)) return kindOf.get(id);
    let k = null;
    for (let at = id; at !== undefined; at = parent.get(at)) {
      const name = byId.get(at).callFrame.functionName;
      if (kKinds[name]) k = kKinds[name];
    }
    kindOf.set(id, k);
    return k;
  };
  const runs = [];
  let t = profile.startTime;
  let cur = null;
  for (let i = 0; i < profile.samples.length; i++) {
    t += profile.timeDeltas[i];
    const id = profile.samples[i];
    const k = Kind(id);
    const dt = i + 1 < profile.timeDeltas.length ? profile.timeDeltas[i + 1] : intervalUs;
    if (!k) {
      cur = null;
      continue;
    }
    if (!cur || cur.kind !== k) {
      cur = { kind: k, start: t, end: t, self: new Map(), samples: [] };
      runs.push(cur);
    }
    cur.end = t + dt;
    cur.samples.push([id, dt]);
    const name = FrameName(byId.get(id).callFrame);
    cur.self.set(name, (cur.self.get(name) || 0) + dt);
  }
  runs.parent = parent;
  runs.byId = byId;
  return runs;
}

// The run's call tree from its callback's wrapper down, as indented lines: each function's
// time with what it called, where that is at least `minUs`.
function Tree(runs, run, minUs) {
  const total = new Map();  // node id -> inclusive µs
  for (const [id, dt] of run.samples) {
    for (let at = id; at !== undefined; at = runs.parent.get(at)) {
      total.set(at, (total.get(at) || 0) + dt);
      if (kKinds[runs.byId.get(at).callFrame.functionName]) break;
    }
  }
  const lines = [];
  const Walk = (id, depth) => {
    const n = runs.byId.get(id);
    lines.push(`${' '.repeat(6 + depth * 2)}${(total.get(id) / 1000).toFixed(2)} ms  ${FrameName(n.callFrame)}`);
    const kids = (n.children || []).filter((c) => (total.get(c) || 0) >= minUs).sort((a, b) => total.get(b) - total.get(a));
    for (const c of kids) Walk(c, depth + 1);
  };
  for (const [id] of total) if (kKinds[runs.byId.get(id).callFrame.functionName] && total.get(id) >= minUs) Walk(id, 0);
  return lines;
}

// The time of the first sample inside __ll_mark.
function MarkTime(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const marked = new Set();
  const Visit = (id, inside) => {
    const n = byId.get(id);
    const here = inside || n.callFrame.functionName === '__ll_mark';
    if (here) marked.add(id);
    for (const c of n.children || []) Visit(c, here);
  };
  Visit(profile.nodes[0].id, false);
  let t = profile.startTime;
  for (let i = 0; i < profile.samples.length; i++) {
    t += profile.timeDeltas[i];
    if (marked.has(profile.samples[i])) return t;
  }
  // Not sampled (a busy browser may skip it): the lift lay the wait before the profile's end.
  console.log('  (the mark after the lift was not sampled: the win is taken as the last 2.5 s)');
  return profile.endTime - 2500 * 1000;
}

// C++ names without their template arguments and parameter lists: one short line each.
function Short(name) {
  let out = '', depth = 0;
  for (const ch of name) {
    if (ch === '<') depth++;
    if (depth === 0) out += ch;
    if (ch === '>' && depth > 0) depth--;
  }
  // The parameter list: the last balanced (...) at the end (not "(anonymous namespace)").
  const m = out.match(/^(.*\S)\((?:[^()]|\([^()]*\))*\)( const)?$/);
  if (m) out = m[1] + '()';
  return out.replace(/nlohmann::json_abi_v[\d_]+::/g, 'nlohmann::').replace('(anonymous namespace)::', '');
}

function FrameName(cf) {
  const fn = Short(cf.functionName || '(anonymous)');
  const file = cf.url ? path.basename(cf.url.split('?')[0]) : '';
  // Wasm functions come from a file named by its hash; JavaScript ones say their file.
  return file && /\.js$/.test(file) && !fn.startsWith('(') ? `${fn} [${file}]` : fn;
}

function Top(self, n) {
  return [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, n);
}

// The stroke of game.Stroke (a mouse), with the mark just before the button goes up.
async function LiftMarked(s, points, seconds) {
  const steps = Math.max(points.length, Math.round(seconds * 60));
  const pts = game.Resample(points, steps);
  const gap = (seconds * 1000) / steps;
  const mouse = (type, [x, y]) =>
    s.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1 });
  await s.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: pts[0][0], y: pts[0][1] });
  await mouse('mousePressed', pts[0]);
  for (const p of pts.slice(1)) {
    await Sleep(gap);
    await mouse('mouseMoved', p);
  }
  await Sleep(gap);
  await s.eval('(function __ll_mark() { const t = performance.now(); while (performance.now() - t < 3); })()');
  await mouse('mouseReleased', pts[pts.length - 1]);
}

async function Main() {
  if (!fs.existsSync(path.join(pageDir, 'index.html'))) throw new Error(`no page in ${pageDir}: build it first`);
  const server = await Serve({ '/': pageDir }, { log });
  const profileDir = NewProfile('profile');
  const b = await Browser.Launch({ profile: profileDir, log });
  const out = { when: new Date().toISOString(), page: pageDir, runs: [] };
  try {
    const s = await b.newPage();
    await s.send('Page.addScriptToEvaluateOnNewDocument', { source: kMarkers });
    await Browser.Goto(s, server.url + '/', 60000);
    await game.WaitReady(s);
    await game.WaitPlayable(s);
    await Sleep(1000);
    // As the frame bench does: a long stroke that does not win first, then the win.
    if (!args['no-long-stroke']) {
      await game.Stroke(s, await game.ToClient(s, LongStroke()), { seconds: 4 });
      await Sleep(1500);
      await game.WaitPlayable(s);
    }
    const hint = await game.ToClient(s, await s.eval('window.lastline.hint()'));
    const linksBefore = await s.eval('window.__ll_links');
    await s.send('Profiler.enable');
    await s.send('Profiler.setSamplingInterval', { interval: intervalUs });
    await s.send('Profiler.start');
    // The lift is the last event of the stroke: the profile from there on is the win. A short
    // busy function of ours just before it marks that moment in the profile's clock.
    await LiftMarked(s, hint, 0.6);
    await Sleep(2500);
    const { profile } = await s.send('Profiler.stop');
    await s.send('Profiler.disable');
    const links = (await s.eval('window.__ll_links')) - linksBefore;
    const runs = Split(profile);
    const liftUs = MarkTime(profile);
    const win = runs.filter((r) => r.end >= liftUs);
    const total = new Map();
    let shown = 0;
    console.log(`profile of the win (${win.filter((r) => r.kind === 'frame').length} frames sampled every ${intervalUs} us; callbacks over ${overMs} ms):`);
    for (const r of win) {
      const ms = (r.end - r.start) / 1000;
      for (const [k, v] of r.self) total.set(k, (total.get(k) || 0) + v);
      out.runs.push({ kind: r.kind, atMs: (r.start - liftUs) / 1000, ms, top: Top(r.self, top), tree: Tree(runs, r, 100) });
      if (ms <= overMs) continue;
      shown++;
      console.log(`  ${r.kind} at +${((r.start - liftUs) / 1000).toFixed(0)} ms: ${ms.toFixed(1)} ms`);
      if (args.tree) for (const l of Tree(runs, r, Number(args.tree) * 1000)) console.log(l);
      else for (const [name, us] of Top(r.self, top)) console.log(`      ${(us / 1000).toFixed(2).padStart(6)} ms  ${name}`);
    }
    if (!shown) console.log('  (none)');
    console.log(`shader programs linked during the win: ${links} (${linksBefore} before it)`);
    console.log('self time over the whole win (callbacks only):');
    for (const [name, us] of Top(total, top * 2)) console.log(`  ${(us / 1000).toFixed(2).padStart(7)} ms  ${name}`);
    if (args.json) fs.writeFileSync(args.json, JSON.stringify(out, null, 2) + '\n');
  } finally {
    await b.close();
    await server.stop();
    fs.rmSync(profileDir, { recursive: true, force: true });
  }
}

RunMain(Main);
