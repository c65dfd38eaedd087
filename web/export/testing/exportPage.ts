// Opens the export dialog's harness (exportHarness.tsx with the application's
// stylesheet and the core's module) in headless Chromium. Sample files are
// reached through a link to where they lie.
import { openTestPage } from '../../testing/testPage';
import type { SchedulePage } from '../../testing/schedulePage';
import { SAMPLES_DIR } from '../../core/testing/harnessPage';

export async function openExportPage(size = { width: 1100, height: 800 }): Promise<SchedulePage> {
  const app = await openTestPage({
    entry: new URL('./exportHarness.tsx', import.meta.url).pathname,
    ready: 'exportHarness',
    links: { samples: SAMPLES_DIR },
  });
  await app.page.setViewportSize(size);
  return app;
}
