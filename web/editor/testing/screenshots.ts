// Screenshots of the Gantt view on a real sample plan at each scale, for a
// person to look at. Usage: vite-node screenshots.ts OUT_FOLDER [SAMPLE_FILE]
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { openViewPage } from './viewPage';

const out = process.argv[2];
if (!out) throw new Error('usage: screenshots.ts OUT_FOLDER [SAMPLE_FILE]');
const sample = process.argv[3] ?? 'joniles__mpxj__sample.xml';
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
} finally {
  await view.close();
}
