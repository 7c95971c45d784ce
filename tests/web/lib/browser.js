'use strict';
// Debian's chromium, headless, driven over the DevTools protocol on a pipe (fd 3 in, fd 4 out,
// one JSON message per NUL-terminated chunk): no WebSocket, no npm dependency.
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const kFlags = [
  '--headless=new',
  '--use-gl=angle',
  '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader',
  '--autoplay-policy=no-user-gesture-required',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--no-default-browser-check',
  '--disable-features=Translate,MediaRouter,OptimizationHints',
  '--remote-debugging-pipe',
];

function FindChromium() {
  if (process.env.LASTLINE_CHROMIUM) return process.env.LASTLINE_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch {}
    }
  }
  throw new Error('chromium not found on PATH (or set LASTLINE_CHROMIUM)');
}

// A fresh profile folder under the system's temporary folder; the caller removes it.
function NewProfile(tag = 'profile') {
  return fs.mkdtempSync(path.join(os.tmpdir(), `lastline-web-${tag}-`));
}

class Session {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.id = sessionId;
    this.handlers = new Map();  // event name -> [fn]
  }
  send(method, params = {}, timeoutMs) { return this.browser.send(method, params, this.id, timeoutMs); }
  on(event, fn) {
    if (!this.handlers.has(event)) this.handlers.set(event, []);
    this.handlers.get(event).push(fn);
  }
  off(event, fn) {
    const list = this.handlers.get(event) || [];
    const i = list.indexOf(fn);
    if (i >= 0) list.splice(i, 1);
  }
  // Resolves with the next event's params that satisfies `pred`, or rejects after timeoutMs.
  waitEvent(event, pred = () => true, timeoutMs = 10000) {
    return new Promise((resolve, reject) => {
      const fn = (p) => {
        if (!pred(p)) return;
        clearTimeout(timer);
        this.off(event, fn);
        resolve(p);
      };
      const timer = setTimeout(() => {
        this.off(event, fn);
        reject(new Error(`no ${event} within ${timeoutMs} ms`));
      }, timeoutMs);
      this.on(event, fn);
    });
  }
  emit(event, params) {
    for (const fn of [...(this.handlers.get(event) || [])]) fn(params);
  }
  // Evaluates an expression in the page; returns its value (awaiting a promise).
  async eval(expression, timeoutMs = 10000) {
    const r = await this.send('Runtime.evaluate',
                              { expression, returnByValue: true, awaitPromise: true }, timeoutMs);
    if (r.exceptionDetails) {
      const d = r.exceptionDetails;
      throw new Error(`page threw: ${(d.exception && d.exception.description) || d.text}`);
    }
    return r.result.value;
  }
  // Polls `expression` every `everyMs` until it is truthy; returns its value, or throws `what`.
  async poll(expression, timeoutMs, what, everyMs = 50) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const v = await this.eval(expression).catch(() => undefined);
      if (v) return v;
      if (Date.now() > end) throw new Error(`${what || expression}: not within ${timeoutMs} ms`);
      await Sleep(everyMs);
    }
  }
}

function Sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

class Browser {
  // Starts chromium on `profile` (a folder kept by the caller) with extra flags.
  static async Launch({ profile, flags = [], log = () => {} } = {}) {
    const exe = FindChromium();
    const args = [...kFlags, `--user-data-dir=${profile}`, ...flags];
    // Chromium refuses to start as root with its sandbox; a user's run keeps it.
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    args.push('about:blank');
    const child = spawn(exe, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'], detached: false });
    const b = new Browser(child, log);
    await b.send('Target.setDiscoverTargets', { discover: true }, undefined, 20000);
    return b;
  }

  constructor(child, log) {
    this.child = child;
    this.log = log;
    this.nextId = 1;
    this.pending = new Map();
    this.sessions = new Map();
    this.events = new Session(this, undefined);  // browser-level events
    this.exited = false;
    this.stderr = [];
    let buf = Buffer.alloc(0);
    child.stdio[4].on('data', (chunk) => {
      buf = Buffer.concat([buf, chunk]);
      let end;
      while ((end = buf.indexOf(0)) >= 0) {
        const text = buf.subarray(0, end).toString('utf8');
        buf = buf.subarray(end + 1);
        this.dispatch(JSON.parse(text));
      }
    });
    child.stderr.on('data', (d) => {
      // Kept for a failure report; chromium is chatty about the machine's missing services.
      this.stderr.push(d.toString());
      if (this.stderr.length > 200) this.stderr.shift();
    });
    child.on('exit', (code, signal) => {
      this.exited = true;
      for (const { reject, timer } of this.pending.values()) {
        clearTimeout(timer);
        reject(new Error(`chromium exited (${code ?? signal})`));
      }
      this.pending.clear();
    });
    child.stdio[3].on('error', () => {});
  }

  dispatch(msg) {
    if (msg.id !== undefined) {
      const p = this.pending.get(msg.id);
      if (!p) return;
      this.pending.delete(msg.id);
      clearTimeout(p.timer);
      if (msg.error) p.reject(new Error(`${p.method}: ${msg.error.message}`));
      else p.resolve(msg.result);
      return;
    }
    const target = msg.sessionId ? this.sessions.get(msg.sessionId) : this.events;
    if (target) target.emit(msg.method, msg.params);
  }

  send(method, params = {}, sessionId, timeoutMs = 30000) {
    if (this.exited) return Promise.reject(new Error('chromium is not running'));
    const id = this.nextId++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`${method}: no answer within ${timeoutMs} ms`));
      }, timeoutMs);
      this.pending.set(id, { resolve, reject, timer, method });
      this.child.stdio[3].write(JSON.stringify(msg) + '\0');
    });
  }

  // A new tab, attached; its Page, Runtime and Log domains on.
  async newPage({ width = 720, height = 1280, deviceScaleFactor = 1, mobile = false } = {}) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const s = new Session(this, sessionId);
    s.targetId = targetId;
    this.sessions.set(sessionId, s);
    s.console = [];
    s.on('Runtime.consoleAPICalled', (p) => {
      const text = p.args.map((a) => (a.value !== undefined ? String(a.value) : a.description || '')).join(' ');
      s.console.push(text);
      this.log(`  [page] ${text}`);
    });
    s.on('Runtime.exceptionThrown', (p) => {
      const d = p.exceptionDetails;
      const text = `uncaught: ${(d.exception && d.exception.description) || d.text}`;
      s.console.push(text);
      this.log(`  [page] ${text}`);
    });
    await s.send('Page.enable');
    await s.send('Runtime.enable');
    await s.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor, mobile });
    // A tab made over the protocol draws no frames until it is brought to the front.
    await s.send('Page.bringToFront');
    return s;
  }

  // Navigates and waits for the load event.
  static async Goto(s, url, timeoutMs = 30000) {
    const loaded = s.waitEvent('Page.loadEventFired', () => true, timeoutMs);
    const r = await s.send('Page.navigate', { url });
    if (r.errorText) throw new Error(`navigate ${url}: ${r.errorText}`);
    await loaded;
  }

  // Closes the browser the polite way, then by its process id if it lingers.
  async close() {
    if (this.exited) return;
    const gone = new Promise((r) => this.child.once('exit', r));
    this.send('Browser.close', {}, undefined, 5000).catch(() => {});
    const timer = setTimeout(() => { if (!this.exited) this.child.kill('SIGKILL'); }, 5000);
    await gone;
    clearTimeout(timer);
  }
}

module.exports = { Browser, Session, NewProfile, FindChromium, Sleep };
