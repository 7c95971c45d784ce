#!/usr/bin/env node
'use strict';
// The browser edition in headless chromium: the screen script inside the page against the
// desktop's shots, strokes by mouse and by finger that win level 1, the stored level across a
// reload and a browser restart, a hidden tab that draws nothing, and play with the network cut.
//
//   node tests/web/run.js [--page DIR] [--native DIR] [--out DIR] [--only REGEX] [--verbose]
//
// --page: the built page folder (index.html ...), served here on 127.0.0.1.
// --native: the desktop build's shots of the same script (NAME.png); --out: where the page's
// shots, difference pictures and logs go. Prints `N passed, M failed`; exits 1 on a failure.
const fs = require('node:fs');
const path = require('node:path');
const { Browser, NewProfile, Sleep } = require('./lib/browser');
const { Serve } = require('./lib/server');
const png = require('./lib/png');
const { Compare, kDefaults } = require('./lib/compare');
const game = require('./lib/game');

const kRoot = path.resolve(__dirname, '../..');
const args = ParseArgs(process.argv.slice(2));
const pageDir = path.resolve(args.page || path.join(kRoot, 'build-web/page'));
const outDir = path.resolve(args.out || path.join(kRoot, 'build-web/test'));
const verbose = !!args.verbose;
const log = verbose ? (line) => console.log(line) : () => {};

// How the page is asked to play a script with the simulated networks failing (so shots show the
// game alone, as the desktop's screenshot run does).
const kScriptQuery = (name) => `?script=${name}&ads=failing&store=fresh`;
const kWin = 'Canvas/GamePlayPanel/WinGroup';
const kNext = 'Canvas/GamePlayPanel/WinGroup/NextButton';

function ParseArgs(argv) {
  const out = {};
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (!a.startsWith('--')) throw new Error(`unexpected argument ${a}`);
    const key = a.slice(2);
    if (key === 'verbose') out.verbose = true;
    else out[key] = argv[++i];
  }
  return out;
}

const tests = [];
function Test(name, fn) { tests.push({ name, fn }); }

// A browser on a fresh profile (or `profile`), closed and its profile removed afterwards unless kept.
async function WithBrowser(fn, { profile, keep = false, flags = [] } = {}) {
  const dir = profile || NewProfile();
  const b = await Browser.Launch({ profile: dir, log, flags });
  try {
    return await fn(b, dir);
  } finally {
    await b.close();
    if (!keep) fs.rmSync(dir, { recursive: true, force: true });
  }
}

// ---- the screen script against the desktop's shots ----

// The shots the script saves, in order, read from the script itself.
function ScriptShots(file) {
  return fs.readFileSync(file, 'utf8').split('\n')
    .map((l) => l.replace(/#.*/, '').trim().split(/\s+/))
    .filter((w) => w[0] === 'shot')
    .map((w) => w[1]);
}

const kScreens = path.join(kRoot, 'tests/sdl/screens.script');
// Shots taken mid-animation may land one frame apart between the two runs (a texture uploaded
// a frame later in the page): these get a wider allowance, stated here.
const kLooser = { loading_start: 0.03, loading: 0.03, win_moment: 0.04 };

Test('screen script plays to the end inside the page', async (ctx) => {
  await WithBrowser(async (b) => {
    const s = await game.OpenGame(b, ctx.url + '/' + kScriptQuery('screens'), { timeoutMs: 60000 });
    const status = await s.poll('window.lastline.script && window.lastline.script.done && window.lastline.script',
                                180000, 'the end of the script');
    fs.mkdirSync(path.join(outDir, 'page'), { recursive: true });
    ctx.pageShots = {};
    for (const name of ScriptShots(kScreens)) {
      const b64 = await s.eval(`(() => { const v = window.lastline.shot(${JSON.stringify(name)});
        if (!v) return null; if (typeof v === 'string') return v;
        let t = ''; for (let i = 0; i < v.length; i += 8192) t += String.fromCharCode.apply(null, v.subarray(i, i + 8192));
        return btoa(t); })()`, 30000);
      if (!b64) continue;
      const bytes = Buffer.from(b64, 'base64');
      fs.writeFileSync(path.join(outDir, 'page', `${name}.png`), bytes);
      ctx.pageShots[name] = bytes;
    }
    if (status.failures) throw new Error(`the script counted ${status.failures} failures`);
  });
});

for (const name of ScriptShots(kScreens)) {
  Test(`shot ${name} matches the desktop's`, async (ctx) => {
    if (!ctx.pageShots) throw new Error('the script did not run in the page');
    if (!ctx.pageShots[name]) throw new Error('the page saved no such shot');
    const nativeFile = path.join(ctx.native || '', `${name}.png`);
    if (!ctx.native || !fs.existsSync(nativeFile)) throw new Error(`no desktop shot ${nativeFile}`);
    const expected = png.Decode(fs.readFileSync(nativeFile));
    const actual = png.Decode(ctx.pageShots[name]);
    const r = Compare(expected, actual, { maxFraction: kLooser[name] || kDefaults.maxFraction });
    ctx.figures.push(`${name}: ${(r.fraction * 100).toFixed(2)} % differ, mean delta ${r.meanDelta.toFixed(2)}`);
    if (!r.same) {
      if (r.diff) {
        fs.mkdirSync(path.join(outDir, 'diff'), { recursive: true });
        fs.writeFileSync(path.join(outDir, 'diff', `${name}.png`), png.Encode(r.diff));
      }
      throw new Error(`${r.why}; see ${path.join(outDir, 'diff', name + '.png')}`);
    }
  });
}

// ---- strokes, the store across a reload and a restart ----

Test('a mouse stroke wins level 1; the level is kept across a reload and a browser restart', async (ctx) => {
  const profile = NewProfile('kept');
  const Levels = (s) => s.eval('[window.lastline.level, window.lastline.storedLevel]');
  try {
    await WithBrowser(async (b) => {
      const s = await game.OpenGame(b, ctx.url + '/');
      await game.WaitPlayable(s);
      const first = await Levels(s);
      if (first[0] !== 1) throw new Error(`a fresh profile starts on level ${first[0]}`);
      await game.WinLevel(s);
      // Reloaded at once, as a player leaving on the win would: the win is kept.
      await s.send('Page.reload');
      await Sleep(200);
      await game.WaitReady(s);
      await game.WaitPlayable(s);
      const reloaded = await Levels(s);
      if (reloaded[0] !== 2 || reloaded[1] !== 2) throw new Error(`after a reload the level (shown, stored) is ${reloaded}`);
      await game.WinLevel(s);
      await Sleep(1000);  // the win sequence plays; then the player quits the browser
    }, { profile, keep: true });
    await WithBrowser(async (b) => {
      const s = await game.OpenGame(b, ctx.url + '/');
      await game.WaitPlayable(s);
      const level = await Levels(s);
      if (level[0] !== 3 || level[1] !== 3) throw new Error(`after a browser restart the level (shown, stored) is ${level}`);
    }, { profile, keep: true });
  } finally {
    fs.rmSync(profile, { recursive: true, force: true });
  }
});

// The store's folder is written to IndexedDB soon after something in it changed (a few frames
// and the write), without the page being hidden or left: twice, so a write that is found only
// by the folder's occasional full comparison (every 10 s) would not pass by luck.
Test('each win reaches IndexedDB within a second while the page stays shown', async (ctx) => {
  await WithBrowser(async (b) => {
    const s = await game.OpenGame(b, ctx.url + '/');
    for (let level = 1; level <= 2; level++) {
      await game.WaitPlayable(s);
      await Sleep(500);
      const before = await s.eval('window.lastline.flushes || 0');
      await game.WinLevel(s);
      await s.poll(`(window.lastline.flushes || 0) > ${before}`, 1000, `level ${level}'s win written to IndexedDB`);
      await game.NextLevel(s);
    }
  });
});

Test('a touch stroke wins level 1', async (ctx) => {
  await WithBrowser(async (b) => {
    const s = await game.OpenGame(b, ctx.url + '/', { touch: true, width: 390, height: 844 });
    await game.WinLevel(s, { touch: true });
    await game.NextLevel(s, { touch: true });
    const level = await s.eval('window.lastline.level');
    if (level !== 2) throw new Error(`after the win the level is ${level}`);
  });
});

Test('a stroke off the picture wins nothing', async (ctx) => {
  await WithBrowser(async (b) => {
    const s = await game.OpenGame(b, ctx.url + '/');
    await game.WaitPlayable(s);
    await game.Stroke(s, await game.ToClient(s, [[120, 240], [600, 260]]));
    await Sleep(1500);
    if (await s.eval(`window.lastline.active('${kWin}')`)) throw new Error('a stroke across the bottom won the level');
  });
});

// ---- the picture worker ----

// The page's picture worker (lastline-png.js) asked for each file as the game asks for it; its
// answers, with the pixels as a SHA-256. `cut`: only the first half of the file is sent.
function WorkerDecodes(s, files) {
  return s.eval(`(async () => {
    const w = new Worker('lastline-png.js');
    const out = [];
    for (const [i, f] of ${JSON.stringify(files)}.entries()) {
      let bytes = await (await fetch(f.url)).arrayBuffer();
      if (f.cut) bytes = bytes.slice(0, bytes.byteLength >> 1);
      const m = await new Promise((resolve) => { w.onmessage = (e) => resolve(e.data); w.postMessage({ id: i + 1, bytes }, [bytes]); });
      const hash = m.ok ? Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', m.rgba)), (b) => b.toString(16).padStart(2, '0')).join('') : null;
      out.push({ id: m.id, ok: m.ok, width: m.width, height: m.height, hash });
    }
    w.terminate();
    return out;
  })()`, 60000);
}

Test("the picture worker decodes the game's pictures as the desktop does, and refuses a broken one", async (ctx) => {
  // Level pictures (palette) and interface art with semi-transparent edges (RGBA).
  const files = ['res/Level/Level1_puzzle.png', 'res/Level/Level7_solved.png', 'res/UI/bar_fill.png']
    .map((url) => ({ url }));
  await WithBrowser(async (b) => {
    const s = await b.newPage();
    await Browser.Goto(s, ctx.url + '/?store=fresh');
    const answers = await WorkerDecodes(s, [...files, { url: files[0].url, cut: true }, { url: 'index.html' }]);
    files.forEach((f, i) => {
      const want = png.Decode(fs.readFileSync(path.join(pageDir, f.url)));
      const got = answers[i];
      const hash = require('node:crypto').createHash('sha256').update(want.rgba).digest('hex');
      if (!got.ok || got.id !== i + 1 || got.width !== want.width || got.height !== want.height || got.hash !== hash)
        throw new Error(`${f.url}: the worker's pixels differ from the desktop's decode (${JSON.stringify(got)})`);
    });
    for (const [i, what] of [[files.length, 'a file cut in half'], [files.length + 1, 'a page that is not a picture']])
      if (answers[i].ok !== false) throw new Error(`${what} was decoded`);
  });
});

// The page with its picture worker replaced by `script` (null: no such file), as links in a
// folder of its own.
function PageWithWorker(tag, script) {
  const dir = path.join(outDir, `page-${tag}`);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  for (const name of fs.readdirSync(pageDir))
    if (name !== 'lastline-png.js') fs.symlinkSync(path.join(pageDir, name), path.join(dir, name));
  if (script !== null) fs.writeFileSync(path.join(dir, 'lastline-png.js'), script);
  return dir;
}

// Level 2's pictures are read ahead during level 1's win: by the worker; by the game itself,
// after saying so once, when the worker cannot start; at once when the next level comes while
// the worker has not answered. Level 2 shows with them every time.
Test('the next level comes through the picture worker, or without it through the main thread', async (ctx) => {
  const cases = [
    { name: 'worker', page: pageDir, decoded: 2, fallbacks: 0, notes: 0, now: 0 },
    { name: 'no worker', page: PageWithWorker('no-worker', null), decoded: 0, fallbacks: 2, notes: 1, now: 0 },
    { name: 'silent worker', page: PageWithWorker('silent-worker', 'self.onmessage = function () {};\n'),
      decoded: 0, fallbacks: 0, notes: 0, now: 2 },
  ];
  for (const c of cases) {
    const server = c.page === pageDir ? null : await Serve(c.page, { log });
    try {
      await WithBrowser(async (b) => {
        const s = await b.newPage();
        await Browser.Goto(s, (server ? server.url : ctx.url) + '/?store=fresh&verbose=1');
        await game.WaitReady(s);
        await game.WinLevel(s);
        await game.NextLevel(s);
        const level = await s.eval('window.lastline.level');
        const counts = (await s.eval('window.lastline.pictureWorker')) || { decoded: 0, fallbacks: 0 };
        const notes = s.console.filter((l) => /^lastline: the picture worker .*decoded on the main thread/.test(l));
        const now = s.console.filter((l) => /^lastline: texture Level\/Level2_.* decoded now/.test(l));
        const bad = s.console.filter((l) => /could not be decoded|resource not found|^uncaught/.test(l));
        const what = `${c.name}: level ${level}, ${JSON.stringify(counts)}, ${notes.length} notes, ` +
          `${now.length} decoded at once ${bad[0] || ''}`;
        if (level !== 2 || bad.length || counts.decoded !== c.decoded || counts.fallbacks !== c.fallbacks ||
            notes.length !== c.notes || !counts.problem !== !c.notes || now.length !== c.now)
          throw new Error(what);
      });
    } finally {
      if (server) await server.stop();
    }
  }
});

// ---- a hidden tab ----

Test('a hidden tab draws nothing and plays on when shown again', async (ctx) => {
  await WithBrowser(async (b) => {
    const s = await game.OpenGame(b, ctx.url + '/');
    await game.WaitPlayable(s);
    // `presented`: frames drawn to the canvas; `frames`: engine frames stepped (the game clock).
    const frames = () => s.eval('window.lastline.presented');
    const steps = () => s.eval('window.lastline.frames');
    const f0 = await frames();
    await Sleep(500);
    const f1 = await frames();
    if (f1 - f0 < 10) throw new Error(`a visible tab drew only ${f1 - f0} frames in 0.5 s`);
    // Another tab to the front hides this one, as a player switching tabs does.
    const other = await b.newPage();
    await s.poll("document.visibilityState === 'hidden'", 5000, 'the tab hidden');
    await Sleep(200);  // a frame already on its way may still land
    const h0 = await frames(), s0 = await steps();
    await Sleep(1500);
    const h1 = await frames(), s1 = await steps();
    if (h1 !== h0) throw new Error(`the hidden tab drew ${h1 - h0} frames in 1.5 s`);
    if (s1 !== s0) throw new Error(`the hidden tab stepped the game ${s1 - s0} frames in 1.5 s`);
    if (!(await s.eval('window.lastline.hidden'))) throw new Error('the page does not know it is hidden');
    await s.send('Page.bringToFront');
    await s.poll("document.visibilityState === 'visible'", 5000, 'the tab shown');
    await Sleep(500);
    const v = await frames();
    if (v - h1 < 10) throw new Error(`shown again, the tab drew only ${v - h1} frames in 0.5 s`);
    await other.send('Page.close').catch(() => {});
    // Still playable: the level is won after it came back.
    await game.WinLevel(s);
  });
});

// ---- the network cut ----

Test('with the network cut the page plays on', async (ctx) => {
  await WithBrowser(async (b) => {
    const s = await game.OpenGame(b, ctx.url + '/');
    await game.WaitPlayable(s);
    await s.send('Network.enable');
    await s.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await game.WinLevel(s);
    await game.NextLevel(s);
    const f0 = await s.eval('window.lastline.frames');
    await Sleep(500);
    if ((await s.eval('window.lastline.frames')) - f0 < 10) throw new Error('offline, the page stopped drawing');
    const uncaught = s.console.filter((l) => l.startsWith('uncaught'));
    if (uncaught.length) throw new Error(`offline: ${uncaught[0]}`);
    const level = await s.eval('window.lastline.level');
    if (level !== 2) throw new Error(`offline, after the win the level is ${level}`);
  });
});

// ---- the page's own loading screen ----

// How much of the loading bar a screenshot shows filled: the teal run along the bar's middle row
// (design 720 x 1280 at scale 1: the bar spans x 120..600 at y 760 from the top).
function BarFill(shot) {
  const img = png.Decode(shot);
  let n = 0;
  for (let x = 120; x < 600; x++) {
    const i = (760 * img.width + x) * 4;
    const [r, g, b] = [img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]];
    if (g > r + 60 && b > r + 60) n++;
  }
  return n / 480;
}

Test('the page draws the loading screen before the game arrives, and the game goes on from its bar', async (ctx) => {
  await WithBrowser(async (b) => {
    const s = await b.newPage();
    // The game's wasm is held back until the page's own loading screen has been looked at.
    const held = [];
    s.on('Fetch.requestPaused', (p) => held.push(p.requestId));
    await s.send('Fetch.enable', { patterns: [{ urlPattern: '*lastline.wasm*' }] });
    await Browser.Goto(s, ctx.url + '/?store=fresh');
    await s.poll('window.lastline.pageFrameMs !== null && window.lastline.progress > 0', 20000, "the page's loading screen");
    await Sleep(200);
    const shot = async () => Buffer.from((await s.send('Page.captureScreenshot', { format: 'png' })).data, 'base64');
    const before = await shot();
    if (await s.eval('window.lastline.ready')) throw new Error('the game drew before its wasm arrived');
    const dark = await s.eval(`(() => { const c = document.getElementById('loading');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data; let n = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i] < 80 && d[i + 1] < 80 && d[i + 2] < 100) n++; return n; })()`);
    if (dark < 2000) throw new Error(`the loading screen shows no title (${dark} dark pixels)`);
    const shown = await s.eval('window.lastline.barShown');
    const pageFill = BarFill(before);
    if (!(shown > 0) || Math.abs(pageFill - shown) > 0.02) throw new Error(`the page's bar shows ${pageFill}, it says ${shown}`);
    while (!held.length) await Sleep(50);
    for (const id of held) await s.send('Fetch.continueRequest', { requestId: id });
    await s.send('Fetch.disable');
    await s.poll('window.lastline.ready', 30000, "the game's first frame");
    if ((await s.eval("getComputedStyle(document.getElementById('loading')).display")) !== 'none')
      throw new Error("the page's loading screen stays over the game");
    const afterShot = await shot();
    fs.writeFileSync(path.join(outDir, "loading_after.png"), afterShot);
    const after = BarFill(afterShot);
    const now = await s.eval('window.lastline.barShown');
    if (after + 0.01 < now) throw new Error(`the game's bar (${after}) went back from the page's (${now})`);
    log(`  page bar ${pageFill.toFixed(3)}, game bar ${after.toFixed(3)} (page showed ${now})`);
  });
});

// ---- a browser without WebGL ----

Test('without WebGL the page says so', async (ctx) => {
  await WithBrowser(async (b) => {
    const s = await b.newPage();
    await Browser.Goto(s, ctx.url + '/');
    const error = await s.poll('window.lastline && window.lastline.error', 20000, 'a message');
    const text = await s.eval('document.body.innerText');
    if (!/webgl/i.test(text)) throw new Error(`the page shows "${text.slice(0, 200)}" (error: ${error})`);
  }, { flags: ['--disable-webgl', '--disable-3d-apis'] });
});

async function Main() {
  if (!fs.existsSync(path.join(pageDir, 'index.html'))) {
    console.error(`no page in ${pageDir} (build it with scripts/web.sh)`);
    console.log('0 passed, 1 failed');
    process.exit(1);
  }
  fs.mkdirSync(outDir, { recursive: true });
  const server = await Serve(pageDir, { log });
  const ctx = { url: server.url, native: args.native && path.resolve(args.native), figures: [] };
  const only = args.only ? new RegExp(args.only) : null;
  let passed = 0, failed = 0;
  for (const t of tests) {
    if (only && !only.test(t.name)) continue;
    const t0 = Date.now();
    try {
      await t.fn(ctx);
      passed++;
      console.log(`ok   ${t.name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
    } catch (e) {
      failed++;
      console.log(`FAIL ${t.name}: ${e.message}`);
    }
  }
  await server.stop();
  if (ctx.figures.length) {
    fs.writeFileSync(path.join(outDir, 'shots.txt'), ctx.figures.join('\n') + '\n');
    console.log(`shot differences: ${path.join(outDir, 'shots.txt')}`);
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

Main().catch((e) => {
  console.error(e.stack || e.message);
  console.log('0 passed, 1 failed');
  process.exit(1);
});
