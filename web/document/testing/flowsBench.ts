// The document flows' figures in headless Chromium, with the real parse
// worker and core: opening a generated 100,000-task plan through the
// controller (start to open document, and the longest the page stood still
// meanwhile), and the page's own work for a save (the plan written, its
// inventory and field-loss check) and for one recovery copy (the plan written
// as text). The shell's side of both is not in these figures: the stand-in
// shell's channel is far slower than the real one for large bodies.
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
  .answer('recovery_write', null)
  .answer('recovery_discard', null);
const app = await openTestPage({
  entry: join(here, 'documentHarness.ts'),
  ready: 'documentHarness',
  links: { files: folder },
  shell,
});
try {
  await app.page.evaluate(() => window.documentHarness.start());
  const opens: number[] = [];
  const stalls: number[] = [];
  const saves: number[] = [];
  const copies: number[] = [];
  // The first open also starts the worker; five turns after it.
  for (let turn = 0; turn <= repeat(5); turn += 1) {
    const figures = await app.page.evaluate(async () => {
      const h = window.documentHarness;
      const start = performance.now();
      await h.open('/files/plan-100k.xml');
      const openMs = performance.now() - start;
      const stallMs = h.seen().longestStallMs;
      h.controller().edit({ type: 'rename', uid: '1', name: 'Renamed' });
      const pageWork = await h.savePageWork();
      h.controller().closeDocument({ force: true });
      return { openMs, stallMs, ...pageWork };
    });
    if (turn === 0) continue;
    opens.push(figures.openMs);
    stalls.push(figures.stallMs);
    saves.push(figures.saveMs);
    copies.push(figures.copyMs);
  }
  console.log(`open_100k_controller_ms: ${median(opens).toFixed(0)}`);
  console.log(`open_100k_longest_stall_ms: ${median(stalls).toFixed(0)}`);
  console.log(`save_100k_page_ms: ${median(saves).toFixed(0)}`);
  console.log(`recovery_copy_100k_page_ms: ${median(copies).toFixed(0)}`);
} finally {
  await app.close();
  rmSync(folder, { recursive: true, force: true });
}
