// Figures of the real window (run through shell/tests/window/run, so under a
// private X server, session bus and folders), for `make bench`:
//   open_to_paint_10k_ms     a 10k-task file named on the command line, from
//                            the page's boot to the first painted editor
//   open_to_paint_100k_ms    the same with 100k tasks
//   window_cell_edit_10k_ms  a keystroke that commits a duration on the 10k
//                            plan, to the frame painted after the edit
//   window_raw_write_80mb_whole_stall_ms, window_raw_write_80mb_parts_stall_ms
//                            the longest the page stood still while an 80 MB
//                            recovery copy went to the shell as one body, and
//                            as the page sends it, in parts of 8 MiB
// Each open is a fresh program, printed on a line of its own, as many times
// as VENDRIX_BENCH_FRESH_RUNS says (scripts/bench folds the lines into their
// median and spread); the edit and the stalls are medians of several in one
// program, one each in a smoke run (VENDRIX_BENCH_SMOKE). VENDRIX_BENCH_FILES
// names the folder holding plan-10k.xml and plan-100k.xml. VENDRIX_BENCH_ONLY_EDIT
// and VENDRIX_BENCH_ONLY_OPEN leave out the opens, or the edit and the stalls.
// VENDRIX_BENCH_TRACE tells on standard error where each open's and edit's time went.
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { Driver, KEYS, ShellSession } from '../tests/window/harness.mjs';

const binary = process.argv[2];
const files = process.env.VENDRIX_BENCH_FILES;
if (!binary || !files) {
  console.error('usage: VENDRIX_BENCH_FILES=FOLDER window_bench.mjs <vendrix-schedule>');
  process.exit(2);
}
const smoke = !['', '0'].includes(process.env.VENDRIX_BENCH_SMOKE ?? '');
const OPEN_RUNS = Number(process.env.VENDRIX_BENCH_FRESH_RUNS) || (smoke ? 1 : 5);
const EDIT_RUNS = smoke ? 1 : 9;
const STALL_RUNS = smoke ? 1 : 3;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function withProgram(driver, args, body) {
  // An edit of an earlier run leaves a recovery copy beside the file; its question
  // would stand between the plan and the figures.
  for (const file of args) rmSync(`${file}.vendrix-recovery.xml`, { force: true });
  const created = await driver.send('POST', '/session', {
    capabilities: {
      alwaysMatch: {
        'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] },
      },
    },
  });
  const shell = new ShellSession(driver, created.sessionId, binary);
  try {
    return await body(shell);
  } finally {
    await shell.send('DELETE', '').catch(() => {});
    await sleep(300);
  }
}

async function paintedAt(shell, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const at = await shell
      .execute(
        "const m = performance.getEntriesByName('vendrix-editor-painted')[0]; return m ? m.startTime : null",
      )
      .catch(() => null);
    if (at !== null) return at;
    if (Date.now() > deadline) {
      const screen = await shell.execute('return document.body.innerText.slice(0, 400)').catch(() => '?');
      throw new Error(`the editor never painted; the window shows: ${screen}`);
    }
    await sleep(50);
  }
}

// With VENDRIX_BENCH_TRACE, each open's steps (the page's "vendrix-open:" marks)
// go to standard error, so that a run tells where its time went, and after
// the runs each step's median over them (a step some runs lack, over those
// that have it), in the order the steps came.
async function openSteps(shell) {
  return shell.execute(
    `return performance.getEntriesByType('mark')
      .filter((m) => m.name.startsWith('vendrix-open:'))
      .map((m) => [m.name.slice('vendrix-open:'.length), Math.round(m.startTime)])`,
  );
}

const stepsText = (steps) => steps.map(([step, at]) => `${step} ${at}`).join(', ');

function stepMedians(runs) {
  const times = new Map();
  for (const steps of runs)
    for (const [step, at] of steps) times.set(step, [...(times.get(step) ?? []), at]);
  return [...times].map(([step, at]) => [step, median(at)]).sort((a, b) => a[1] - b[1]);
}

async function openToPaint(driver, file, name) {
  const traced = [];
  for (let i = 0; i < OPEN_RUNS; i++) {
    const ms = await withProgram(driver, [file], async (shell) => {
      const at = await paintedAt(shell);
      if (process.env.VENDRIX_BENCH_TRACE) {
        const steps = await openSteps(shell);
        traced.push(steps);
        console.error(`${name} steps: ${stepsText(steps)}`);
      }
      return at;
    });
    console.log(`${name}: ${ms.toFixed(0)}`);
  }
  if (traced.length > 1) console.error(`${name} step medians: ${stepsText(stepMedians(traced))}`);
}

// Each run types a new duration into the first task's cell, lets the page
// settle, and presses Tab, which commits as the field is left: the time runs
// from that key press (the event's own time stamp, so a wait in the page's
// queue counts) to the second frame after it. The digits and the Tab go as
// two requests: sent as one, the driver queues the Tab behind the digit's
// handling, a wait no user who types makes.
async function cellEdit(driver, file) {
  return withProgram(driver, [file], async (shell) => {
    await paintedAt(shell);
    // The generated plan's summaries carry no dates of their own, so the first edit
    // rolls them up and the outline can close; a find keeps the edited task in view.
    const find = await shell.find('input[aria-label="Find a task by name"]');
    await shell.send('POST', `/element/${find}/value`, { text: 'Task 4' });
    await sleep(500);
    const runs = [];
    for (let i = 0; i < EDIT_RUNS; i++) {
      // The first task whose duration can be typed (summaries roll theirs up).
      const label = await shell.execute(
        `const f = document.querySelector('[data-cell][aria-label^="Duration in days of task "]'); return f && f.getAttribute('aria-label');`,
      );
      if (!label) throw new Error('no duration cell to type in');
      const cell = `[aria-label="${label}"]`;
      // A cell at rest is text: F2 makes its field (under the same label) before the timed part.
      await shell.send('POST', `/element/${await shell.find(cell)}/value`, { text: KEYS.f2 });
      const element = await shell.find(cell);
      await shell.execute(
        `window.__editTiming = null;
        const field = document.querySelector(arguments[0]);
        field.focus();
        field.select();
        field.addEventListener('keydown', (event) => {
          if (event.key !== 'Tab') return;
          const start = event.timeStamp;
          requestAnimationFrame(() => requestAnimationFrame(() => { window.__editTiming = performance.now() - start; }));
          if (arguments[1]) traceSteps(field, start);
        }, { capture: true });
        // Where the time went: the field left (the commit starts), the first
        // frame (its callbacks wait for the edit's task and its render), a task
        // queued there (it runs once that frame's layout and paint are done, or
        // later when the next frame is due first), and the frame after.
        function traceSteps(field, start) {
          const at = () => Math.round(performance.now() - start);
          const steps = window.__editSteps = {};
          field.addEventListener('blur', () => { steps.commit = at(); }, { once: true });
          requestAnimationFrame(() => {
            steps.frame = at();
            const channel = new MessageChannel();
            channel.port1.onmessage = () => { steps.frameDone = at(); };
            channel.port2.postMessage(null);
          });
        }`,
        [cell, Boolean(process.env.VENDRIX_BENCH_TRACE)],
      );
      await shell.send('POST', `/element/${element}/value`, { text: `${5 + i}` });
      await shell.executeAsync('requestAnimationFrame(() => requestAnimationFrame(() => arguments[0]()))');
      await sleep(50);
      await shell.send('POST', `/element/${element}/value`, { text: '\uE004' });
      let timing = null;
      for (let tries = 0; tries < 1500 && timing === null; tries++) {
        timing = await shell.execute('return window.__editTiming');
        if (timing === null) await sleep(20);
      }
      if (timing === null) throw new Error('the edit was never painted');
      // The field, or the cell at rest again once the Tab has moved on.
      const shown = await shell.execute('const e = document.querySelector(arguments[0]); return e ? e.value ?? e.dataset.value : null;', [
        cell,
      ]);
      if (shown !== String(5 + i)) throw new Error(`the edit did not land: the cell shows ${shown}`);
      runs.push(timing);
      if (process.env.VENDRIX_BENCH_TRACE) {
        const steps = await shell.execute('return window.__editSteps');
        console.error(
          `edit ${i}: key 0, commit ${steps.commit}, first frame ${steps.frame}, its work done ${steps.frameDone}, next frame ${timing.toFixed(0)}`,
        );
      }
      await shell.execute('document.activeElement && document.activeElement.blur()');
    }
    return median(runs);
  });
}

// The web view copies a request's body on the page's thread: the longest gap
// between the page's timer ticks while 80 MB go to recovery_write_bytes (keyed
// by the open file, so the copy lands beside it), whole and in parts.
async function rawWriteStalls(driver, file) {
  return withProgram(driver, [file], async (shell) => {
    await paintedAt(shell);
    const stalls = { whole: [], parts: [] };
    for (let i = 0; i < STALL_RUNS; i++)
      for (const way of ['whole', 'parts'])
        stalls[way].push(
          await shell.executeAsync(
            `const [path, way, done] = arguments;
            const bytes = new Uint8Array(80 * 1000 * 1000).fill(60);
            const part = 8 * 1024 * 1024;
            const upload = crypto.randomUUID();
            const count = way === 'whole' ? 1 : Math.ceil(bytes.length / part);
            const send = (index) => {
              const headers = { 'content-type': 'application/octet-stream', 'x-schedule-path': encodeURIComponent(path) };
              if (count > 1) headers['x-schedule-part'] = upload + ' ' + index + ' ' + count;
              const body = count > 1 ? bytes.subarray(index * part, (index + 1) * part) : bytes;
              return fetch('ipc://localhost/recovery_write_bytes', { method: 'POST', headers, body });
            };
            let longest = 0;
            let last = performance.now();
            const ticker = setInterval(() => {
              const now = performance.now();
              longest = Math.max(longest, now - last);
              last = now;
            }, 4);
            (async () => {
              for (let index = 0; index < count; index++) {
                const answer = await send(index);
                if (!answer.ok) throw new Error(await answer.text());
              }
            })()
              .then(() => new Promise((resolve) => setTimeout(resolve, 50)))
              .then(() => { clearInterval(ticker); done(longest); })
              .catch((error) => { clearInterval(ticker); done('failed: ' + error); });`,
            [file, way],
          ),
        );
    for (const value of [...stalls.whole, ...stalls.parts])
      if (typeof value !== 'number') throw new Error(`the copy was not written: ${value}`);
    return { whole: median(stalls.whole), parts: median(stalls.parts) };
  });
}

const driver = await Driver.start();
try {
  const plan10k = join(files, 'plan-10k.xml');
  const plan100k = join(files, 'plan-100k.xml');
  if (!process.env.VENDRIX_BENCH_ONLY_EDIT) {
    await openToPaint(driver, plan10k, 'open_to_paint_10k_ms');
    await openToPaint(driver, plan100k, 'open_to_paint_100k_ms');
  }
  if (!process.env.VENDRIX_BENCH_ONLY_OPEN) {
    console.log(`window_cell_edit_10k_ms: ${(await cellEdit(driver, plan10k)).toFixed(1)}`);
    const stalls = await rawWriteStalls(driver, plan10k);
    console.log(`window_raw_write_80mb_whole_stall_ms: ${stalls.whole.toFixed(0)}`);
    console.log(`window_raw_write_80mb_parts_stall_ms: ${stalls.parts.toFixed(0)}`);
  }
} finally {
  driver.stop();
}
process.exit(0);
