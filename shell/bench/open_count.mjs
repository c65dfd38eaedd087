// Counts failed opens in the real window: starts the program again and again
// with one file named on the command line, and tells how many opens reached
// the painted editor and how many showed a failure instead. A fault that
// shows once in a hundred opens needs this many fresh programs to be seen at
// all, and to tell whether a change made it rarer.
//
//   VENDRIX_OPEN_COUNT_FILE=plan-10k.xml VENDRIX_OPEN_COUNT_RUNS=100 \
//     shell/tests/window/run shell/bench/open_count.mjs build-test/shell/vendrix-schedule
//
// Each failed open prints the words the window showed, and each open whose
// file was read a second time (its first parse worker trapped) says so;
// a program that does not come up within a minute is left and counted
// apart, with a fresh driver for the next; every tenth open prints the
// counts so far; the last line is "opens: N, failed: F, read again: R, not
// started: S". The program's environment (the script engine's options, say)
// is this one's.
import { rmSync } from 'node:fs';
import { basename } from 'node:path';
import { Driver, ShellSession, sleep } from '../tests/window/harness.mjs';

const binary = process.argv[2];
const file = process.env.VENDRIX_OPEN_COUNT_FILE;
const runs = Number(process.env.VENDRIX_OPEN_COUNT_RUNS) || 50;
if (!binary || !file) {
  console.error('usage: VENDRIX_OPEN_COUNT_FILE=FILE [VENDRIX_OPEN_COUNT_RUNS=N] open_count.mjs <vendrix-schedule>');
  process.exit(2);
}

// The open's end as the window shows it: the editor painted, or the words of
// a failed open.
const OUTCOME = `
  const readAgain = performance.getEntriesByName('vendrix-open:read-again').length > 0;
  if (performance.getEntriesByName('vendrix-editor-painted').length) return { painted: true, readAgain };
  const text = document.body ? document.body.innerText : '';
  const at = text.search(/could not be (read|opened)/);
  return at < 0 ? null : { failed: text.slice(Math.max(0, at - 40), at + 200), readAgain };`;

const START_WAIT_MS = 60000;

function startProgram(driver) {
  const created = driver.send('POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation', file] } } },
  });
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`no session within ${START_WAIT_MS / 1000} s`)), START_WAIT_MS);
  });
  return Promise.race([created, late]).finally(() => clearTimeout(timer));
}

// Where an open that never ended stands: its last steps and the window's words.
function stuckAt(shell) {
  return shell
    .execute(
      `const steps = performance.getEntriesByType('mark').map((m) => m.name.replace('vendrix-open:', '') + ' ' + Math.round(m.startTime));
      return 'steps ' + steps.join(', ') + '; the window shows: ' + (document.body ? document.body.innerText.slice(0, 200) : '');`,
    )
    .catch((error) => `the page did not answer (${error.message})`);
}

async function openOnce(driver) {
  rmSync(`${file}.vendrix-recovery.xml`, { force: true });
  const created = await startProgram(driver);
  const shell = new ShellSession(driver, created.sessionId, binary);
  try {
    const deadline = Date.now() + 60000;
    for (;;) {
      const outcome = await shell.execute(OUTCOME).catch(() => null);
      if (outcome) return outcome;
      if (Date.now() > deadline) return { failed: `neither painted nor failed within 60 s: ${await stuckAt(shell)}` };
      await sleep(50);
    }
  } finally {
    await shell.send('DELETE', '').catch(() => {});
    await sleep(300);
  }
}

let driver = await Driver.start();
let failed = 0;
let readAgain = 0;
let unstarted = 0;
const name = basename(file);
try {
  for (let run = 1; run <= runs; run++) {
    // The program's own words (the script engine's logs, say) go to standard
    // error too: a line there splits them by open.
    console.error(`--- ${name} open ${run}`);
    const outcome = await openOnce(driver).catch((error) => ({ unstarted: error.message }));
    if (outcome.unstarted) {
      unstarted++;
      console.log(`${name} open ${run} did not start: ${outcome.unstarted}`);
      driver.stop();
      driver = await Driver.start();
    }
    if (outcome.readAgain) {
      readAgain++;
      console.log(`${name} open ${run} read the file again`);
    }
    if (outcome.failed) {
      failed++;
      console.log(`${name} open ${run} failed: ${outcome.failed.replace(/\s+/g, ' ')}`);
    }
    if (run % 10 === 0 || run === runs)
      console.log(
        `${name} opens: ${run - unstarted}, failed: ${failed}, read again: ${readAgain}, not started: ${unstarted}`,
      );
  }
} finally {
  driver.stop();
}
process.exit(0);
