// Bulk edit of every task of a generated 10k-task plan, in headless Chromium.
// Applied in the page: the dialog's apply (the core reads the form and builds
// the one batch) and the session applying that batch as one undo step,
// rescheduling the plan. In the built page besides: every task selected, the
// bulk edit dialog filled and Apply pressed, until the frame after the editor
// drew the new plan (which reads every row again, as every row changed).
// Usage: vite-node bulkBench.ts FOLDER (plan-10k.xml).
// Prints `name: value` lines:
//   bulk_edit_10k_page_ms         the batch built and applied, median
//   bulk_edit_10k_batch_ms        the core building the batch from the form
//   bulk_edit_10k_session_ms      the session applying the batch
//   bulk_edit_10k_frame_ms        Apply pressed to the next frame drawn, median
//   bulk_edit_10k_edits           edits in the batch
//   bulk_edit_10k_tasks           tasks of the plan, all selected
//   date_reasons_10k_page_ms      the why map of the edited plan (its date drivers worked out), median
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchSchedulePage, openInEditor } from '../../testing/schedulePage';
import { openHarness } from './harnessPage';

const folder = process.argv[2];
if (!folder) throw new Error('usage: bulkBench.ts FOLDER');

/** Apply pressed in the built page, to the frame after the editor drew the plan, per turn. */
async function pageTurns(turns: number): Promise<number[]> {
  const app = await launchSchedulePage({ open: false });
  try {
    const { page } = app;
    await page.setViewportSize({ width: 1400, height: 860 });
    await openInEditor(app, 'plan-10k.xml', readFileSync(join(folder!, 'plan-10k.xml')));
    // The plan opens with its deeper summaries closed; Ctrl+A selects the rows the view
    // lists, so every summary is opened first for the edit to reach every task.
    await page.getByRole('menuitem', { name: 'View', exact: true }).click();
    await page.getByRole('menuitem', { name: 'Expand all' }).click();
    const times: number[] = [];
    for (let turn = 0; turn < turns; turn += 1) {
      await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
      await page.keyboard.press('Control+a');
      await page.keyboard.press('Shift+F2');
      const bulk = page.getByTestId('bulk-edit');
      await bulk.waitFor();
      await bulk.getByLabel('% complete').fill(String(10 + turn));
      const reach = await bulk.textContent();
      if (!reach?.includes('Apply to 10000 tasks'))
        throw new Error(`bulk edit does not reach every task: ${reach}`);
      times.push(
        await page.evaluate(async () => {
          const apply = [
            ...document.querySelectorAll<HTMLButtonElement>('[data-testid="bulk-edit"] button'),
          ].find((b) => b.textContent?.startsWith('Apply to'))!;
          const start = performance.now();
          apply.click();
          await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
          return performance.now() - start;
        }),
      );
      await bulk.waitFor({ state: 'detached' });
    }
    return times;
  } finally {
    await app.close();
  }
}

const h = await openHarness({ links: { bench: folder } });
try {
  const figures = await h.page.evaluate(async () => {
    const { loadCore, readProjectXml, fetchBytes, session: s, details: d } = window.harness;
    const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
    const core = await loadCore();
    const scope = core.openScope();
    const { plan } = readProjectXml(core, new Uint8Array(await fetchBytes('/bench/plan-10k.xml')), scope);
    const opened = s.createEditSession(scope, plan, { today: '2024-06-03' });
    const uids = plan.tasks(0, plan.taskCount()).map((t) => t.uid);
    const minutesPerDay = opened.facts().minutesPerDay;
    // Every task half done, and a deadline on every task, summaries included.
    const form = { texts: { percent: '50', deadline: '2031-12-31' }, touched: ['percent', 'deadline'] };
    d.bulkStart(plan, uids, minutesPerDay);

    const whole: number[] = [];
    const batch: number[] = [];
    const apply: number[] = [];
    const reasons: number[] = [];
    let edits = 0;
    let steps = 0;
    for (let turn = 0; turn < 9; turn += 1) {
      const start = performance.now();
      const answer = d.bulkApply(plan, uids, minutesPerDay, form);
      const built = performance.now();
      const next = s.applySessionEdit(scope, opened, answer.edit!);
      const end = performance.now();
      whole.push(end - start);
      batch.push(built - start);
      apply.push(end - built);
      const asked = performance.now();
      if (d.dateReasons(next.plan).size === 0) throw new Error('the edited plan has no date reasons');
      reasons.push(performance.now() - asked);
      edits = answer.edit && 'edits' in answer.edit ? answer.edit.edits.length : 0;
      // One undo step back to the plan as it was.
      const label = `Change ${window.harness.views.taskCountText(core, uids.length)}`;
      steps = s.undoSession(scope, next).plan === plan && s.undoLabel(next) === label ? 1 : 0;
      if (next.facts().refusal) throw new Error(next.facts().refusal!);
      scope.release(next);
    }
    scope.close();
    return {
      whole: median(whole),
      batch: median(batch),
      apply: median(apply),
      reasons: median(reasons),
      edits,
      steps,
      tasks: uids.length,
    };
  });
  if (figures.steps !== 1) throw new Error('the bulk edit was not one undo step');
  const frames = await pageTurns(7);
  console.log(`bulk_edit_10k_page_ms: ${figures.whole.toFixed(2)}`);
  console.log(`bulk_edit_10k_batch_ms: ${figures.batch.toFixed(2)}`);
  console.log(`bulk_edit_10k_session_ms: ${figures.apply.toFixed(2)}`);
  console.log(
    `bulk_edit_10k_frame_ms: ${[...frames].sort((a, b) => a - b)[Math.floor(frames.length / 2)]!.toFixed(2)}`,
  );
  console.log(`bulk_edit_10k_edits: ${figures.edits}`);
  console.log(`bulk_edit_10k_tasks: ${figures.tasks}`);
  console.log(`date_reasons_10k_page_ms: ${figures.reasons.toFixed(2)}`);
} finally {
  await h.close();
}
