// The Gantt view's figures in headless Chromium on generated plans, with
// frames unthrottled so that the gap between two animation frames is the
// work of a frame. Usage: vite-node ganttBench.ts FOLDER (the folder holds
// plan-10k.xml and plan-100k.xml). Prints `name: value` lines; the first
// render is taken once in each of several fresh pages, each on its own line
// (scripts/benchlib.py folds them into their median and spread).
import { expectTasks, figure, FRESH_RUNS, median, repeat } from '../../bench/figures';
import { openViewPage } from './viewPage';

const folder = process.argv[2];
if (!folder) throw new Error('usage: ganttBench.ts FOLDER');

const p95 = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length * 0.95)]!;

/**
 * A duration typed into the cell of a task with about 1,000 successors: the
 * median time from the edit to the next painted frame, the session's
 * reschedule and the rows it changed included.
 */
async function cellEdits(): Promise<{ ms: number; applyMs: number }> {
  const target = await page.evaluate(() => window.viewHarness.taskWithSuccessors(1000));
  await page.evaluate((uid) => window.viewHarness.reveal(uid), target.uid);
  const times: { ms: number; applyMs: number }[] = [];
  for (let i = 0; i < repeat(7); i += 1) {
    const days = target.days + 1 + (i % 2);
    times.push(
      await page.evaluate(
        ([uid, d]) =>
          window.viewHarness.editAndPaint({ type: 'setDuration', uid: uid as string, days: d as number }),
        [target.uid, days] as const,
      ),
    );
  }
  return {
    ms: median(times.map((t) => t.ms)),
    applyMs: median(times.map((t) => t.applyMs)),
  };
}

/**
 * The task path rung around a task with about 1,000 successors, to the next
 * painted frame: the first time with the plan's date drivers worked out, then
 * (median of 7) the path alone, the drivers of the plan kept.
 */
async function taskPaths(): Promise<{ first: number; again: number }> {
  const target = await page.evaluate(() => window.viewHarness.taskWithSuccessors(1000));
  await page.evaluate((uid) => window.viewHarness.reveal(uid), target.uid);
  await page.evaluate(() => window.viewHarness.setFlags({ taskPath: true }));
  const first = await page.evaluate((uid) => window.viewHarness.showTaskPath(uid), target.uid);
  const again: number[] = [];
  for (let i = 0; i < repeat(7); i += 1) {
    await page.evaluate(() => window.viewHarness.showTaskPath(null));
    again.push(await page.evaluate((uid) => window.viewHarness.showTaskPath(uid), target.uid));
  }
  return { first, again: median(again) };
}

const pageOptions = { links: { bench: folder }, width: 1600, height: 1000, unthrottled: true };

// The first render of the 10k plan in a fresh page, once the plan is read and
// its rows made.
for (let i = 0; i < FRESH_RUNS; i += 1) {
  const fresh = await openViewPage(pageOptions);
  try {
    const loaded = await fresh.page.evaluate(() => window.viewHarness.load('/bench/plan-10k.xml'));
    expectTasks('plan-10k.xml', loaded.tasks, 10000);
    figure(
      'gantt_first_render_10k_ms',
      await fresh.page.evaluate(() => window.viewHarness.show({ scale: 'Week' })),
    );
  } finally {
    await fresh.close();
  }
}

const view = await openViewPage(pageOptions);
const { page } = view;
try {
  // The same render again in a page that has rendered it before.
  await page.evaluate(() => window.viewHarness.load('/bench/plan-10k.xml'));
  await page.evaluate(() => window.viewHarness.show({ scale: 'Week' }));
  const renders: number[] = [];
  for (let i = 0; i < repeat(7); i += 1)
    renders.push(await page.evaluate(() => window.viewHarness.show({ scale: 'Week' })));
  console.log(`gantt_render_10k_ms: ${median(renders).toFixed(1)}`);
  // Every summary open, so that every row of the plan is listed; then the rows in
  // the page at a 1,000-px viewport, in the middle of the plan.
  const listed = await page.evaluate(() => window.viewHarness.expandAll());
  await page.evaluate((rows) => {
    document.querySelector<HTMLElement>('.vr-gk-scroll')!.scrollTop = (rows / 2) * 38;
  }, listed);
  await page.waitForTimeout(100);
  const mounted = await page.evaluate(
    () => document.querySelectorAll('[role="treegrid"] [role="row"]').length,
  );
  console.log(`gantt_rows_mounted_10k: ${mounted}`);
  await page.evaluate(() => (document.querySelector<HTMLElement>('.vr-gk-scroll')!.scrollTop = 0));

  const frames = repeat(200);
  const scroll = await page.evaluate((n) => window.viewHarness.scrollFrames(n, 97), frames);
  console.log(`gantt_scroll_frame_10k_ms: ${p95(scroll).toFixed(1)}`);

  // A bar drag: the pointer moves across 120 px in 60 steps; the time each
  // frame that moved the bar took the page.
  await page.evaluate(() => {
    const scroller = document.querySelector<HTMLElement>('.vr-gk-scroll')!;
    scroller.scrollTop = 38 * 200;
  });
  await page.waitForTimeout(100);
  const bar = page.locator('.vr-gk-task').nth(3);
  await bar.scrollIntoViewIfNeeded();
  const box = (await bar.boundingBox())!;
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.evaluate(() => window.viewHarness.startFrames());
  for (let i = 1; i <= 60; i += 1) await page.mouse.move(x + i * 2, y);
  const drag = await page.evaluate(() => window.viewHarness.stopFrames());
  await page.mouse.up();
  console.log(`gantt_drag_frame_10k_ms: ${p95(drag).toFixed(1)}`);

  const edit10k = await cellEdits();
  console.log(`cell_edit_redraw_10k_ms: ${edit10k.ms.toFixed(1)}`);
  console.log(`cell_edit_session_10k_ms: ${edit10k.applyMs.toFixed(1)}`);

  const mounted100k = await page.evaluate(() =>
    window.viewHarness.mount('/bench/plan-100k.xml', { scale: 'Week' }),
  );
  expectTasks('plan-100k.xml', mounted100k.tasks, 100000);
  await page.evaluate(() => window.viewHarness.expandAll());
  const scroll100k = await page.evaluate((n) => window.viewHarness.scrollFrames(n, 97), frames);
  console.log(`gantt_scroll_frame_100k_ms: ${p95(scroll100k).toFixed(1)}`);
  const edit100k = await cellEdits();
  console.log(`cell_edit_redraw_100k_ms: ${edit100k.ms.toFixed(1)}`);
  console.log(`cell_edit_session_100k_ms: ${edit100k.applyMs.toFixed(1)}`);
  const path100k = await taskPaths();
  console.log(`task_path_first_100k_ms: ${path100k.first.toFixed(1)}`);
  console.log(`task_path_roles_100k_ms: ${path100k.again.toFixed(1)}`);
} finally {
  await view.close();
}
