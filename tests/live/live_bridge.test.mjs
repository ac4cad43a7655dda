// The bridge stops the browser, and every process it started, whenever the
// program it runs ends: normally, failing, killed, past the run's limit, or
// when the bridge itself is told to stop.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { descendants, running } from './live_processes.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const page = path.join(here, '../../resources/index.html');

// Runs the bridge over the peer, noting every process below it while it
// runs; `when_loaded` may act on the bridge once the page is up.
async function run(mode, code, { limit_ms, when_loaded } = {}) {
  const bridge = spawn(process.execPath,
    [path.join(here, 'live_bridge.mjs'), process.execPath, path.join(here, 'live_bridge_peer.mjs'), mode, code, page],
    { env: { ...process.env, ...(limit_ms ? { SKARROW_LIVE_LIMIT_MS: String(limit_ms) } : {}) },
      stdio: ['ignore', 'pipe', 'inherit'] });
  const seen = new Set();
  let output = '';
  let exited = false;
  bridge.stdout.on('data', (chunk) => {
    output += chunk;
    if (when_loaded && output.includes('loaded')) { when_loaded(bridge); when_loaded = null; }
  });
  const status = new Promise((resolve) => bridge.on('exit', (c, signal) => { exited = true; resolve(signal ?? c); }));
  while (!exited) {
    for (const pid of await descendants(bridge.pid)) seen.add(pid);
    await new Promise((r) => setTimeout(r, 50));
  }
  const left = [];
  for (const pid of seen) if (await running(pid)) left.push(pid);
  assert.deepEqual(left, [], 'processes left behind');
  return { status: await status, loaded: output.includes('loaded'), processes: seen.size };
}

// The peer and the browser's processes.
const with_browser = (result) => { assert.ok(result.loaded); assert.ok(result.processes > 2, String(result.processes)); return result.status; };

test('a program that passes', async () => assert.equal(with_browser(await run('exit', '0')), 0));
test('a program that fails', async () => assert.equal(with_browser(await run('exit', '3')), 3));
test('a program that is killed', async () => assert.equal(with_browser(await run('crash', '0')), 1));
test('a bridge told to stop', async () =>
  assert.equal(with_browser(await run('hang', '0', { when_loaded: (bridge) => bridge.kill('SIGTERM') })), 1));
// Whether or not the page was up by then.
test('a program that hangs past the limit', async () => assert.equal((await run('hang', '0', { limit_ms: 15000 })).status, 1));
