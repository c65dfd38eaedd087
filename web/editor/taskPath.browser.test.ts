// The task path a view keeps, on a real sample plan in headless Chromium: the plan's date
// drivers and one path held while a path shows, each replaced one let go (a new task, an
// edit that made a new plan), the drivers kept while no task is chosen, and nothing left
// once the path is switched off.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openViewPage, type ViewPage } from './testing/viewPage';

// joniles__mpxj__sample.xml: "Task 1B" (10) follows "Task 1A" (9).
const TASK_1A = '9';
const TASK_1B = '10';

let view: ViewPage;
const page = () => view.page;
const held = () => page().evaluate(() => window.viewHarness.heldCount());
const showPath = (uid: string | null) => page().evaluate((u) => window.viewHarness.showTaskPath(u), uid);
const rings = () =>
  page().evaluate(() =>
    [...document.querySelectorAll<HTMLElement>('.vr-gk-bar [data-path]')].map(
      (e) => `${e.closest<HTMLElement>('.vr-gk-bar')!.dataset.id}:${e.dataset.path}`,
    ),
  );

beforeAll(async () => {
  view = await openViewPage();
});
afterAll(async () => {
  await view?.close();
});

describe('the task path a view keeps', () => {
  it('holds the drivers and one path while a path shows, and lets each replaced one go', async () => {
    await page().evaluate(() =>
      window.viewHarness.mount('/samples/joniles__mpxj__sample.xml', { scale: 'Day', today: '2003-01-08' }),
    );
    await page().evaluate(() => window.viewHarness.setFlags({ taskPath: true }));
    // A first edit makes the document keep its saved plan beside the current one; from then
    // on what it holds stays the same from edit to edit.
    await page().evaluate(
      (uid) => window.viewHarness.editAndPaint({ type: 'setDuration', uid, days: 3 }),
      TASK_1A,
    );
    const before = await held();

    await showPath(TASK_1B);
    expect(await rings()).toContain(`${TASK_1A}:drivingPredecessor`);
    expect(await held()).toBe(before + 2);
    await showPath(TASK_1A);
    expect(await rings()).toContain(`${TASK_1B}:drivenSuccessor`);
    expect(await held()).toBe(before + 2);

    // An edit makes a new plan: its drivers replace the old ones, and the path is the new plan's.
    await page().evaluate(
      (uid) => window.viewHarness.editAndPaint({ type: 'setDuration', uid, days: 2 }),
      TASK_1A,
    );
    expect(await rings()).toContain(`${TASK_1B}:drivenSuccessor`);
    expect(await held()).toBe(before + 2);
    // No task chosen: the path goes, the drivers stay for the next one; the flag off: all goes.
    await showPath(null);
    expect(await rings()).toEqual([]);
    expect(await held()).toBe(before + 1);
    await showPath(TASK_1B);
    await page().evaluate(() => window.viewHarness.setFlags({ taskPath: false }));
    expect(await rings()).toEqual([]);
    expect(await held()).toBe(before);
  });

  it('paints an edit before the new plan’s drivers are worked out, and the path follows', async () => {
    await page().evaluate(() =>
      window.viewHarness.mount('/samples/joniles__mpxj__sample.xml', { scale: 'Day', today: '2003-01-08' }),
    );
    await page().evaluate(() => window.viewHarness.setFlags({ taskPath: true }));
    await showPath(TASK_1B);
    expect(await rings()).toContain(`${TASK_1A}:drivingPredecessor`);
    // 1B loses its link to 1A: in the edit's own frame the rings are still the plan's before.
    const firstFrame = await page().evaluate(async (uid) => {
      const painted = window.viewHarness.editAndPaint({ type: 'setPredecessors', uid, links: [] });
      await new Promise((r) => requestAnimationFrame(r));
      const shown = [...document.querySelectorAll<HTMLElement>('.vr-gk-bar [data-path]')].map(
        (e) => `${e.closest<HTMLElement>('.vr-gk-bar')!.dataset.id}:${e.dataset.path}`,
      );
      await painted;
      return shown;
    }, TASK_1B);
    expect(firstFrame).toContain(`${TASK_1A}:drivingPredecessor`);
    await expect.poll(rings).toEqual([]);
  });
});
