// Screenshots of the menu bar's menus, the view bar's widgets and the Settings dialog over a
// real sample plan, for a person to look at. Usage: vite-node screenshots.ts OUT_FOLDER
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchSchedulePage, RawAnswer } from '../../testing/schedulePage';

const out = process.argv[2];
if (!out) throw new Error('usage: screenshots.ts OUT_FOLDER');
mkdirSync(out, { recursive: true });
const samples =
  process.env.VENDRIX_SAMPLES_DIR ?? join(__dirname, '..', '..', '..', '..', 'shared', 'samples', 'mspdi');
const plan = readFileSync(join(samples, 'claur__ProjectLibre__New Product.xml'));

const app = await launchSchedulePage({ open: false });
try {
  const { page, shell } = app;
  await page.setViewportSize({ width: 1400, height: 820 });
  shell
    .answer('recovery_probe', null)
    .answer('recent_add', null)
    .answer('read_schedule_file', new RawAnswer(plan))
    .answer('recent_list', [
      { path: '/plans/New Product.xml', name: 'New Product.xml', openedAt: '2025-03-01T10:00:00Z' },
      { path: '/plans/2024/Site build.xml', name: 'Site build.xml', openedAt: '2025-02-01T10:00:00Z' },
    ]);
  await page.goto(`${app.origin}/index.html`);
  await page.getByTestId('home-screen').waitFor();
  await app.emit('schedule:open-file', {
    path: '/plans/New Product.xml',
    name: 'New Product.xml',
    sizeBytes: plan.length,
  });
  await page.getByTestId('editor-body').waitFor();
  await page.waitForTimeout(400);
  await page.screenshot({ path: join(out, 'editor.png') });

  for (const [letter, name] of [
    ['f', 'file'],
    ['e', 'edit'],
    ['v', 'view'],
    ['p', 'plan'],
  ] as const) {
    await page.keyboard.press(`Alt+${letter}`);
    await page.waitForTimeout(150);
    await page.screenshot({ path: join(out, `menu-${name}.png`) });
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
  }

  await page.getByRole('button', { name: 'Filter', exact: true }).click();
  await page.waitForTimeout(150);
  await page.screenshot({ path: join(out, 'task-filter.png') });
  await page.keyboard.press('Escape');

  await page.keyboard.press('Alt+v');
  await page.getByRole('menuitem', { name: 'Columns and fields…' }).click();
  await page.waitForTimeout(150);
  await page.screenshot({ path: join(out, 'columns-dialog.png') });
  await page.keyboard.press('Escape');

  await page.getByRole('button', { name: 'Settings and about' }).click();
  await page.waitForTimeout(200);
  await page.screenshot({ path: join(out, 'settings.png') });
  const panel = page.locator('.vr-settings');
  await panel.evaluate((element) => element.scrollTo(0, element.scrollHeight));
  await page.screenshot({ path: join(out, 'settings-end.png') });
} finally {
  await app.close();
}
