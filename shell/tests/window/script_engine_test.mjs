// The web process of the real window runs its script engine as the shell
// tunes it: the cap on the WebAssembly functions its optimizing compiler takes
// reaches the process the page and its parse worker run in.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { windowTest } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const SETTING = 'JSC_maximumOMGCandidateCost';

// The value the shell names, read from its one home.
function shellCap() {
  const header = readFileSync(join(here, '../../src/window/script_engine.h'), 'utf8');
  const found = header.match(/kOptimizedFunctionCap = "(\d+)"/);
  if (!found) throw new Error('script_engine.h names no cap');
  return found[1];
}

function environmentOf(pid) {
  try {
    const entries = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
    const pairs = entries.filter((e) => e.includes('=')).map((e) => [e.slice(0, e.indexOf('=')), e.slice(e.indexOf('=') + 1)]);
    return new Map(pairs);
  } catch {
    return null; // gone, or another user's
  }
}

// This test's web processes: the runner gives each test a runtime folder of its own.
function webProcessEnvironments() {
  const found = [];
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    let comm;
    try {
      comm = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    } catch {
      continue;
    }
    if (comm !== 'WebKitWebProces') continue;
    const environment = environmentOf(pid);
    if (environment?.get('XDG_RUNTIME_DIR') === process.env.XDG_RUNTIME_DIR) found.push(environment);
  }
  return found;
}

windowTest("the web process runs with the shell's cap on optimized WebAssembly functions", async (shell) => {
  await shell.waitForContent('[data-testid=home-status]', (text) => text.startsWith('Vendrix Schedule '));
  const environments = webProcessEnvironments();
  shell.expect(environments.length > 0, 'no web process of this program was found');
  // A value the program's own environment named is kept; else the shell's.
  const wanted = process.env[SETTING] ?? shellCap();
  shell.expectEqual(
    environments.map((environment) => environment.get(SETTING)),
    environments.map(() => wanted),
    `${SETTING} in the web processes`,
  );
});
