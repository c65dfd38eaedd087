// The document flows' figures in headless Chromium, with the real parse
// worker and core: opening a generated 100,000-task plan through the
// controller (start to open document, and the longest the page stood still
// meanwhile), and the bytes of a save (with the field-loss check's
// inventory) and of a recovery copy of it, made as the flows make them: the
// page's own work for them (its main thread's task time, from the browser's
// figures), the longest it stood still, and how long until the bytes were in
// hand. The shell's side is not in these figures: the stand-in shell's
// channel is far slower than the real one for large bodies.
// Prints `name: value` lines.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { median, repeat } from '../../bench/figures';
import { StandInShell } from '../../testing/schedulePage';
import { openTestPage } from '../../testing/testPage';
import { generatedPlan } from './generatedPlan';

const here = dirname(fileURLToPath(import.meta.url));
const folder = mkdtempSync(join(tmpdir(), 'vendrix-flows-bench-'));
writeFileSync(join(folder, 'plan-100k.xml'), generatedPlan(100_000));
const shell = new StandInShell()
  .answer('recent_add', null)
  .answer('recovery_probe', null)
  .answer('recovery_write_bytes', null)
  .answer('recovery_discard', null);
const app = await openTestPage({
  entry: join(here, 'documentHarness.ts'),
  ready: 'documentHarness',
  links: { files: folder },
  shell,
});
try {
  const cdp = await app.page.context().newCDPSession(app.page);
  await cdp.send('Performance.enable');
  // Milliseconds the page's main thread spent running tasks while `work` ran.
  const taskTime = async (work: () => Promise<unknown>) => {
    const seconds = async () => {
      const { metrics } = await cdp.send('Performance.getMetrics');
      return metrics.find((m) => m.name === 'TaskDuration')?.value ?? 0;
    };
    const before = await seconds();
    await work();
    return ((await seconds()) - before) * 1000;
  };
  await app.page.evaluate(() => window.documentHarness.start());
  const figures: Record<string, number[]> = {};
  const note = (name: string, value: number) => (figures[name] ??= []).push(value);
  // The first open also starts the worker; five turns after it.
  for (let turn = 0; turn <= repeat(5); turn += 1) {
    const opened = await app.page.evaluate(async () => {
      const h = window.documentHarness;
      const start = performance.now();
      await h.open('/files/plan-100k.xml');
      const openMs = performance.now() - start;
      return { openMs, stallMs: h.seen().longestStallMs };
    });
    const written: Record<string, { page: number; stall: number; ready: number }> = {};
    for (const kind of ['save', 'copy'] as const) {
      const page = await taskTime(() =>
        app.page.evaluate((k) => window.documentHarness.writeOpenPlan(k, false), kind),
      );
      const watched = await app.page.evaluate((k) => window.documentHarness.writeOpenPlan(k, true), kind);
      written[kind] = { page, stall: watched.stallMs, ready: watched.readyMs };
    }
    await app.page.evaluate(() => window.documentHarness.controller().closeDocument({ force: true }));
    if (turn === 0) continue;
    note('open_100k_controller_ms', opened.openMs);
    note('open_100k_longest_stall_ms', opened.stallMs);
    for (const [kind, prefix] of [
      ['save', 'save_100k'],
      ['copy', 'recovery_copy_100k'],
    ] as const) {
      note(`${prefix}_page_ms`, written[kind]!.page);
      note(`${prefix}_longest_stall_ms`, written[kind]!.stall);
      note(`${prefix}_ready_ms`, written[kind]!.ready);
    }
  }
  for (const [name, values] of Object.entries(figures)) console.log(`${name}: ${median(values).toFixed(0)}`);
} finally {
  await app.close();
  rmSync(folder, { recursive: true, force: true });
}
