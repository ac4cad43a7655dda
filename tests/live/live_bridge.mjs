// The page side of the live editor tests: runs a test program (under Wine)
// and owns a headless Chromium for it. The stand-in browser runtime inside the
// program connects here once per browser and hands over its page side: the
// page the editor navigates to is loaded in a page of its own, what the
// native side posts becomes the page's "message" events, and what the page
// posts goes back over the same connection, in order both ways. The program
// drives the pages with real mouse and keyboard input through a control
// connection. The browser starts with the first page and stops, with every
// process it started, before this exits; the exit status is the program's.
//
// usage: node live_bridge.mjs program [arguments...]
// Lines are JSON arrays of strings, everything beyond ASCII escaped.

import { spawn } from 'node:child_process';
import { mkdir } from 'node:fs/promises';
import { createRequire } from 'node:module';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { command_line, descendants, running } from './live_processes.mjs';

// The page tests' packages (scripts/deps.sh installs them).
const require = createRequire(new URL('../page/package.json', import.meta.url));
const { chromium } = require('playwright-core');

// A whole run gets this long; ctest's own limit is longer, so the browser is
// always stopped here first.
const run_limit_ms = Number(process.env.SKARROW_LIVE_LIMIT_MS ?? 240_000);
// Longest wait for one condition; only a hang reaches it.
const wait_limit_ms = 30_000;
const artifacts = process.env.SKARROW_LIVE_ARTIFACTS ?? path.join(tmpdir(), 'skarrow-live');

const log = (...args) => console.error('[bridge]', ...args);

function line_of(items) {
  return JSON.stringify(items).replace(/[\u007f-\uffff]/g,
    (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0')) + '\n';
}

// ---- conditions that later events make true ----
const waiters = new Set();
function changed() {
  for (const w of [...waiters]) if (w.test()) { waiters.delete(w); clearTimeout(w.timer); w.resolve(); }
}
function until(test, what) {
  if (test()) return Promise.resolve();
  return new Promise((resolve, reject) => {
    const w = { test, resolve };
    w.timer = setTimeout(() => { waiters.delete(w); reject(new Error('timed out waiting for ' + what)); }, wait_limit_ms);
    waiters.add(w);
  });
}

// ---- the browser ----
let browser = null;
let launching = null;
const browser_pids = new Set();

function get_browser() {
  launching ??= chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--no-first-run', '--disable-sync'],
  }).then((b) => { browser = b; return b; });
  return launching;
}

// ---- one page per browser the native side creates ----
const entries = [];  // in order of connection

function open_entry(socket, id) {
  const entry = {
    id, socket, context: null, page: null, loaded: null,
    viewport: { width: 800, height: 400 },
    chain: Promise.resolve(),  // the connection's lines, in order
    outbox: [], handled: 0,    // native posts: waiting, and delivered or dropped
    inbox: new Map(), forwarded: 0,  // page posts, by the page's own count
    closed: false, gone: false, problems: [],
  };
  entries.push(entry);
  return entry;
}

const page_shim = () => {
  const target = new EventTarget();
  let posted = 0;
  window.__live = {
    get posted() { return posted; },
    deliver(texts) { for (const data of texts) target.dispatchEvent(new MessageEvent('message', { data })); },
  };
  window.chrome = {
    webview: {
      postMessage(value) {
        const seq = posted++;
        window.__live_post(seq, typeof value === 'string' ? 'message' : 'json',
          typeof value === 'string' ? value : JSON.stringify(value));
      },
      addEventListener: (type, listener, options) => target.addEventListener(type, listener, options),
      removeEventListener: (type, listener, options) => target.removeEventListener(type, listener, options),
    },
  };
};

// Page posts go out in the page's order whatever order the calls arrive in.
function forward(entry, seq, kind, text) {
  entry.inbox.set(seq, [kind, text]);
  while (entry.inbox.has(entry.forwarded)) {
    const item = entry.inbox.get(entry.forwarded);
    entry.inbox.delete(entry.forwarded);
    entry.forwarded++;
    if (!entry.closed) entry.socket.write(line_of(item));
  }
  changed();
}

async function open_page(entry, uri, unix_path) {
  if (entry.closed) return;
  const b = await get_browser();
  for (const pid of await descendants(process.pid, child.pid)) browser_pids.add(pid);
  entry.context = await b.newContext({ viewport: entry.viewport });
  await entry.context.exposeBinding('__live_post', (_source, seq, kind, text) => forward(entry, seq, kind, text));
  await entry.context.addInitScript(page_shim);
  entry.page = await entry.context.newPage();
  entry.page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warning') entry.problems.push(m.text());
  });
  entry.page.on('pageerror', (e) => entry.problems.push(String(e)));
  // The editor names a Windows path; Wine gave its Unix twin.
  const url = unix_path ? pathToFileURL(unix_path).href : uri;
  entry.loaded = entry.page.goto(url).then(() => true, (e) => { entry.problems.push(String(e)); return false; });
  changed();
}

// Native posts reach whatever document is current, as in the embedded
// browser: one still loading has no listener yet and misses them.
async function flush(entry) {
  const texts = entry.outbox.splice(0);
  if (entry.page && !entry.closed) {
    try {
      await entry.page.evaluate((t) => window.__live && window.__live.deliver(t), texts);
    } catch { /* the document went away */ }
  }
  entry.handled += texts.length;
  changed();
}

function browser_line(entry, [kind, ...args]) {
  if (kind === 'navigate') {
    entry.chain = entry.chain.then(() => open_page(entry, args[0], args[1])).catch((e) => {
      entry.problems.push(String(e));
      entry.loaded ??= Promise.resolve(false);
      changed();
    });
  } else if (kind === 'bounds') {
    entry.viewport = { width: Math.max(1, Number(args[0])), height: Math.max(1, Number(args[1])) };
    entry.chain = entry.chain.then(() => entry.page && !entry.closed && entry.page.setViewportSize(entry.viewport));
  } else if (kind === 'post') {
    entry.outbox.push(args[0]);
    if (entry.outbox.length === 1) entry.chain = entry.chain.then(() => flush(entry));
  } else {
    log('unknown line from the stand-in:', kind);
  }
  entry.chain = entry.chain.catch((e) => entry.problems.push(String(e)));
}

function close_entry(entry) {
  if (entry.closed) return;
  entry.closed = true;
  entry.chain = entry.chain.catch(() => {}).then(async () => {
    if (entry.context) await entry.context.close().catch(() => {});
    entry.gone = true;
    changed();
  });
  changed();
}

// ---- the program's control connection ----
function live_entry(id) {
  for (let i = entries.length - 1; i >= 0; i--) if (entries[i].id === id && !entries[i].closed) return entries[i];
  return null;
}
async function page_of(id) {
  await until(() => live_entry(id)?.loaded, 'the page of ' + id);
  const entry = live_entry(id);
  return entry;
}

// Everything the page posted so far has gone to the native side.
async function all_posted(entry) {
  const posted = await entry.page.evaluate(() => window.__live.posted);
  await until(() => entry.forwarded >= posted || entry.closed, 'page posts');
  return String(entry.forwarded);
}

const dial = (page, index) => page.locator('.knob').nth(index).locator('[role=slider]');
const shown = async (page, index) => await dial(page, index).getAttribute('aria-valuenow');

const commands = {
  // The page has loaded (its script has run and asked for its values).
  async ready(id) {
    const entry = await page_of(id);
    if (!await entry.loaded) throw new Error('the page did not load: ' + entry.problems.join('; '));
    return [];
  },
  // The page has taken in the first n native posts.
  async settle(id, n) {
    const entry = await page_of(id);
    await until(() => entry.handled >= Number(n) || entry.closed, `post ${n} of ${id}`);
    return [String(entry.handled)];
  },
  async posted(id) {
    return [await all_posted(await page_of(id))];
  },
  // Presses the knob's dial, moves up by dy pixels in steps, and releases
  // unless told not to; answers the posts and the value shown at each step.
  async drag(id, index, dy, steps, release) {
    const entry = await page_of(id);
    const box = await dial(entry.page, Number(index)).boundingBox();
    entry.mouse = { index: Number(index), x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await entry.page.mouse.move(entry.mouse.x, entry.mouse.y);
    await entry.page.mouse.down();
    const values = [await shown(entry.page, entry.mouse.index)];
    const [posted, ...moved] = await commands.move(id, dy, steps, release);
    return [posted, ...values, ...moved];
  },
  // Goes on with the drag in progress; answers the posts and the value
  // shown after each step.
  async move(id, dy, steps, release) {
    const entry = await page_of(id);
    const { page, mouse } = entry;
    const values = [];
    const y = mouse.y;
    for (let i = 1; i <= Number(steps); i++) {
      mouse.y = y - Number(dy) * i / Number(steps);
      await page.mouse.move(mouse.x, mouse.y);
      values.push(await shown(page, mouse.index));
    }
    if (release !== '0') await page.mouse.up();
    return [await all_posted(entry), ...values];
  },
  // Focuses the knob's dial and presses a key; answers the posts and the value shown.
  async key(id, index, key) {
    const entry = await page_of(id);
    await dial(entry.page, Number(index)).focus();
    await entry.page.keyboard.press(key);
    return [await all_posted(entry), await shown(entry.page, Number(index))];
  },
  // Turns the mouse wheel over the knob's dial; answers the posts and the value shown.
  async wheel(id, index, dy) {
    const entry = await page_of(id);
    await dial(entry.page, Number(index)).hover();
    await entry.page.mouse.wheel(0, Number(dy));
    return [await all_posted(entry), await shown(entry.page, Number(index))];
  },
  async dblclick(id, index) {
    const entry = await page_of(id);
    await dial(entry.page, Number(index)).dblclick();
    return [await all_posted(entry), await shown(entry.page, Number(index))];
  },
  async click(id, selector) {
    const entry = await page_of(id);
    await entry.page.locator(selector).click();
    return [await all_posted(entry)];
  },
  async eval(id, expression) {
    const entry = await page_of(id);
    return [String(await entry.page.evaluate(expression))];
  },
  async problems(id) {
    return (await page_of(id)).problems;
  },
  async screenshot(id, name) {
    const entry = await page_of(id);
    await mkdir(artifacts, { recursive: true });
    const file = path.join(artifacts, name);
    await entry.page.screenshot({ path: file });
    log('screenshot:', file);
    return [file];
  },
  // Every page of that editor window has been closed.
  async closed(id) {
    await until(() => entries.every((e) => e.id !== id || e.gone), 'the page of ' + id + ' to close');
    return [];
  },
  async pages() {
    return [String(entries.filter((e) => !e.gone).length)];
  },
  // The browser runs no page process any more (each page's ends with it).
  async no_renderers() {
    for (const end = Date.now() + wait_limit_ms; ;) {
      const left = [];
      for (const pid of await descendants(process.pid, child.pid)) {
        if ((await command_line(pid)).some((arg) => arg.includes('--type=renderer')) && await running(pid)) left.push(pid);
      }
      if (!left.length) return [];
      if (Date.now() > end) throw new Error('page processes left: ' + left.join(' '));
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  },
};

function control_line(socket, state, [name, ...args]) {
  state.chain = state.chain.then(async () => {
    let reply;
    try {
      if (!commands[name]) throw new Error('unknown command ' + name);
      reply = ['ok', ...await commands[name](...args)];
    } catch (e) {
      reply = ['error', String(e && e.message || e)];
    }
    if (!socket.destroyed) socket.write(line_of(reply));
  });
}

// ---- connections ----
const server = net.createServer((socket) => {
  socket.setNoDelay(true);
  socket.setEncoding('utf8');
  let buffer = '';
  let entry = null;
  let control = null;
  socket.on('data', (chunk) => {
    buffer += chunk;
    for (let end; (end = buffer.indexOf('\n')) >= 0; buffer = buffer.slice(end + 1)) {
      let items;
      try {
        items = JSON.parse(buffer.slice(0, end));
      } catch {
        log('bad line'); socket.destroy(); return;
      }
      if (entry) browser_line(entry, items);
      else if (control) control_line(socket, control, items);
      else if (items[0] === 'browser') entry = open_entry(socket, items[1]);
      else if (items[0] === 'control') control = { chain: Promise.resolve() };
      else { log('unknown peer'); socket.destroy(); return; }
    }
  });
  // The stand-in ends its side when the editor closes the browser.
  socket.on('end', () => socket.end());
  socket.on('close', () => { if (entry) close_entry(entry); });
  socket.on('error', () => {});
});

// ---- the run ----
let child = null;
let finishing = null;

async function finish(status) {
  finishing ??= (async () => {
    if (child && child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    server.close();
    for (const entry of entries) close_entry(entry);
    if (launching) {
      await launching.catch(() => {});
      for (const pid of await descendants(process.pid, child?.pid)) browser_pids.add(pid);
      if (browser) await browser.close().catch(() => {});
    }
    // Nothing the browser started may outlive the run.
    let left = [];
    for (let tries = 0; tries < 100; tries++) {
      left = [];
      for (const pid of browser_pids) if (await running(pid)) left.push(pid);
      if (!left.length) break;
      await new Promise((r) => setTimeout(r, 100));
    }
    if (left.length) {
      log('browser processes left running, killed:', left.join(' '));
      for (const pid of left) { try { process.kill(pid, 'SIGKILL'); } catch { /* gone */ } }
      status ||= 1;
    }
    process.exit(status);
  })();
  return finishing;
}

for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.on(signal, () => finish(1));

server.listen(0, '127.0.0.1', () => {
  const [program, ...args] = process.argv.slice(2);
  child = spawn(program, args, {
    stdio: 'inherit',
    env: { ...process.env, SKARROW_STANDIN_LIVE: String(server.address().port) },
  });
  const limit = setTimeout(() => { log(`run limit of ${run_limit_ms} ms reached`); finish(1); }, run_limit_ms);
  child.on('exit', (code, signal) => {
    clearTimeout(limit);
    finish(signal ? 1 : code);
  });
  child.on('error', (e) => { log('cannot start', program, String(e)); finish(1); });
});
