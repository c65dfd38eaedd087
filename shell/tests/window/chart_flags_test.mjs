// The View menu's Task path and Baseline in the real window: with the task path on, the
// selected task's predecessor and successor get their rings; with the baseline on, a thin
// bar lies under each task that has one; turning either off takes them away again.
//
// With VENDRIX_SCREENSHOTS=<folder> each step leaves a PNG there to look at.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { KEYS, sleep, until, windowTest } from './harness.mjs';

// Nine tasks with baselines on six of them; "Soil test approval" (4) comes before
// "Perform Soil test" (3), which comes before "Identify Site location" (2).
const SAMPLE = join(
  process.env.VENDRIX_SAMPLES_DIR ?? '',
  'SyncfusionExamples__import-and-export-microsoft-project-xml-file-in-syncfusion-gantt__Gantt.xml',
);

const shots = process.env.VENDRIX_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });
async function shot(shell, name) {
  if (!shots) return;
  // The web view's snapshot under Xvfb lags behind the page.
  await sleep(1500);
  writeFileSync(join(shots, `chart-flags-${name}.png`), await shell.screenshot());
}

const rings = (shell) =>
  shell.execute(`const out = {};
    for (const e of document.querySelectorAll('.vr-gk-bar [data-path]'))
      out[e.closest('.vr-gk-bar').dataset.id] = e.dataset.path;
    return JSON.stringify(out);`);
const baselineBars = (shell) =>
  shell.execute("return document.querySelectorAll('[data-testid=baseline-bar]').length");

windowTest('the task path rings and the baseline bars', { args: [SAMPLE] }, async (shell) => {
  const row = '.vr-gk-row[data-id="3"] [data-column="rowNumber"]';
  await until('the table', async () => shell.execute('return !!document.querySelector(arguments[0])', [row]));
  await shell.click(row);

  await shell.press(KEYS.alt, 'v');
  await until('the View menu', async () =>
    shell.execute("const m = document.querySelector('[role=menu]'); return !!m && m.getAttribute('aria-label') === 'View'"),
  );
  const entry = (label) =>
    `[...document.querySelectorAll('[role=menuitemcheckbox]')].find((e) => e.textContent.includes('${label}'))`;
  shell.expectEqual(
    await shell.execute(`return ${entry('Task path')}.getAttribute('aria-disabled')`),
    null,
    'the Task path entry is enabled',
  );
  await shell.execute(`${entry('Task path')}.click()`);
  await until('the rings', async () => (await rings(shell)) === JSON.stringify({ 2: 'successor', 4: 'predecessor' }));
  await shell.execute(`${entry('Baseline')}.click()`);
  await until('the baseline bars', async () => (await baselineBars(shell)) === 6);
  await shell.press(KEYS.escape);
  await shot(shell, 'on');

  await shell.press(KEYS.alt, 'v');
  await until('the View menu again', async () => shell.execute('return !!document.querySelector("[role=menu]")'));
  await shell.execute(`${entry('Task path')}.click()`);
  await shell.execute(`${entry('Baseline')}.click()`);
  await until('no rings', async () => (await rings(shell)) === '{}');
  await until('no baseline bars', async () => (await baselineBars(shell)) === 0);
  await shell.press(KEYS.escape);
  await shot(shell, 'off');
});
