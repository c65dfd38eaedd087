// Screenshots of the Gantt view on a real sample plan at each scale, for a
// person to look at; then at the Day and Week scales with the baseline shown
// and the task path rung around a task. Usage:
// vite-node screenshots.ts OUT_FOLDER [SAMPLE_FILE [PATH_TASK_UID]]
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { openViewPage } from './viewPage';

const out = process.argv[2];
if (!out) throw new Error('usage: screenshots.ts OUT_FOLDER [SAMPLE_FILE]');
const sample = process.argv[3] ?? 'joniles__mpxj__sample.xml';
const pathUid = process.argv[4] ?? '10';
mkdirSync(out, { recursive: true });
const view = await openViewPage({ width: 1600, height: 900 });
try {
  for (const scale of ['Day', 'Week', 'Month'] as const) {
    await view.page.evaluate(
      ([file, s]) => window.viewHarness.mount(`/samples/${file}`, { scale: s, today: '2003-01-21' }),
      [sample, scale] as const,
    );
    await view.page.waitForTimeout(300);
    await view.page.screenshot({ path: join(out, `gantt-${scale.toLowerCase()}.png`) });
  }
  for (const scale of ['Day', 'Week'] as const) {
    await view.page.evaluate(
      ([file, s]) => window.viewHarness.mount(`/samples/${file}`, { scale: s, today: '2003-01-21' }),
      [sample, scale] as const,
    );
    await view.page.evaluate(() => window.viewHarness.setFlags({ baseline: true, taskPath: true }));
    await view.page.evaluate((uid) => window.viewHarness.showTaskPath(uid), pathUid);
    await view.page.waitForTimeout(300);
    await view.page.screenshot({ path: join(out, `gantt-${scale.toLowerCase()}-path-baseline.png`) });
  }
} finally {
  await view.close();
}
