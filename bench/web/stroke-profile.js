#!/usr/bin/env node
'use strict';
// Where a stroke's frames go: draws the frames bench's 1,000-point stroke on level 1 with the
// DevTools sampling profiler running and prints
//   - the worst frames (probe.js's figures: rAF time and the other callbacks since the frame
//     before), with their place in the stroke and the functions that took their time;
//   - the functions with the most time over the whole stroke (self and with their callees).
// Function names need a page linked with emcc --profiling-funcs.
//
//   node bench/web/stroke-profile.js [--page DIR] [--top N] [--worst N] [--interval US] [--points N]
//                                    [--fn NAME]   (NAME's callers and where its time goes)
//                                    [--deep 1]    (the worst frames' functions with their callees too)
const fs = require('node:fs');
const path = require('node:path');
const { Browser, NewProfile, Sleep } = require('../../tests/web/lib/browser');
const { Serve } = require('../../tests/web/lib/server');
const game = require('../../tests/web/lib/game');
const { Args, LongStroke, RunMain } = require('./common');

const kRoot = path.resolve(__dirname, '../..');
const args = Args();
const pageDir = path.resolve(args.page || path.join(kRoot, 'build-web/page'));
const top = Number(args.top || 25);
const worst = Number(args.worst || 12);
const intervalUs = Number(args.interval || 50);
const points = Number(args.points || 1000);
const probe = fs.readFileSync(path.join(__dirname, 'probe.js'), 'utf8');
const Ms = (n) => `${n.toFixed(2)} ms`;

// Samples of a CPU profile as [time in ms of performance.now(), node id], with a function that
// gives a node's frame names from the root down.
function Samples(profile, offsetMs) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  let t = profile.startTime;
  const samples = profile.samples.map((id, i) => {
    t += profile.timeDeltas[i];
    return [t / 1000 - offsetMs, id];
  });
  const Stack = (id) => {
    const out = [];
    for (let n = id; n !== undefined; n = parent.get(n)) out.push(byId.get(n).callFrame.functionName || '(anonymous)');
    return out.reverse();
  };
  return { samples, byId, Stack };
}

const kIdle = new Set(['(idle)', '(program)', '(root)']);

// Self and inclusive time by function name over the samples in [from, to); `callers` and
// `under` by the time of the named function: who calls it, and what it spends its time in.
function Tally(p, from, to, name) {
  const self = new Map(), total = new Map(), callers = new Map(), under = new Map();
  const Add = (m, k, dt) => m.set(k, (m.get(k) || 0) + dt);
  let prev = null, ms = 0;
  for (const [t, id] of p.samples) {
    if (prev !== null && prev[0] >= from && prev[0] < to) {
      const dt = t - prev[0];
      const stack = p.Stack(prev[1]);
      const leaf = stack[stack.length - 1];
      if (!kIdle.has(leaf)) {
        ms += dt;
        Add(self, leaf, dt);
        for (const f of new Set(stack)) if (!kIdle.has(f)) Add(total, f, dt);
        const at = name ? stack.indexOf(name) : -1;
        if (at >= 0) {
          Add(callers, at > 0 ? stack[at - 1] : '(top)', dt);
          Add(under, leaf, dt);
        }
      }
    }
    prev = [t, id];
  }
  const Top = (m, n) => [...m.entries()].sort((a, b) => b[1] - a[1]).slice(0, n);
  return { ms, self: Top(self, top), total: Top(total, top), callers: Top(callers, top), under: Top(under, top) };
}

async function Main() {
  // Cross-origin isolated as in run.js: the probe's times in 5 µs steps.
  const server = await Serve({ '/': pageDir }, {
    headers: { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' } });
  const profileDir = NewProfile('stroke-profile');
  const b = await Browser.Launch({ profile: profileDir });
  try {
    const s = await b.newPage();
    await s.send('Page.addScriptToEvaluateOnNewDocument', { source: probe });
    await Browser.Goto(s, server.url + '/', 60000);
    await game.WaitReady(s);
    await game.WaitPlayable(s);
    await Sleep(1000);
    const pts = await game.ToClient(s, LongStroke(points));
    await s.send('Profiler.enable');
    await s.send('Profiler.setSamplingInterval', { interval: intervalUs });
    await s.send('Profiler.start');
    // A marker: 3 ms in a function of its own, to line the profile's clock up with the page's.
    const mark = await s.eval(`(() => { const t0 = performance.now();
      (function __strokeProfileMark() { while (performance.now() - t0 < 3) {} })(); return t0; })()`);
    await s.eval('__probe.start()');
    await game.Stroke(s, pts, { seconds: 4 });
    const frames = await s.eval('__probe.stop()');
    const kinds = await s.eval('__probe.kinds');
    const { profile } = await s.send('Profiler.stop');
    // The mark's first sample gives the offset between the two clocks.
    const raw = Samples(profile, 0);
    const first = raw.samples.find(([, id]) => raw.Stack(id).includes('__strokeProfileMark'));
    const p = Samples(profile, first ? first[0] - mark : 0);
    if (!first) console.log('(the mark was not sampled: frame windows are not lined up)');

    const work = (f) => f.raf + kinds.reduce((n, k) => n + f[k], 0);
    console.log(`${frames.length} frames; the first 5 and the ${worst} worst (work = rAF + other callbacks since the frame before):`);
    const picked = [...frames.keys()].sort((a, c) => work(frames[c]) - work(frames[a])).slice(0, worst);
    for (const i of [...new Set([0, 1, 2, 3, 4, ...picked])]) {
      const f = frames[i];
      const others = kinds.filter((k) => f[k] > 0).map((k) => `${k} ${Ms(f[k])}`).join(', ');
      // From the end of the frame before to the end of this one's rAF callbacks.
      const from = i > 0 ? frames[i - 1].at + frames[i - 1].raf : f.at - 17;
      const tally = Tally(p, from, f.at + f.raf);
      console.log(`  #${i}: work ${Ms(work(f))}, rAF ${Ms(f.raf)}${others ? ', ' + others : ''}${f.drew ? '' : ', drew nothing'}`);
      console.log('      self: ' + tally.self.slice(0, 6).map(([n, ms]) => `${n} ${Ms(ms)}`).join('; '));
      if (args.deep) console.log('      with callees: ' + tally.total.slice(0, 24).map(([n, ms]) => `${n} ${Ms(ms)}`).join('; '));
    }
    const all = Tally(p, frames[0].at - 17, frames[frames.length - 1].at + frames[frames.length - 1].raf, args.fn);
    console.log(`\nover the stroke: ${Ms(all.ms)} sampled on the main thread`);
    console.log('  self time:');
    for (const [n, ms] of all.self) console.log(`    ${Ms(ms).padStart(10)}  ${n}`);
    console.log('  with callees:');
    for (const [n, ms] of all.total) console.log(`    ${Ms(ms).padStart(10)}  ${n}`);
    if (args.fn) {
      console.log(`  ${args.fn}: called from`);
      for (const [n, ms] of all.callers) console.log(`    ${Ms(ms).padStart(10)}  ${n}`);
      console.log(`  ${args.fn}: its time, by the function running`);
      for (const [n, ms] of all.under) console.log(`    ${Ms(ms).padStart(10)}  ${n}`);
    }
  } finally {
    await b.close();
    await server.stop();
    fs.rmSync(profileDir, { recursive: true, force: true });
  }
}

RunMain(Main);
