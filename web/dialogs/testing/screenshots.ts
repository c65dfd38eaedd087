// Screenshots of the editing dialogs and the resource sheet on a real sample plan, for a
// person to look at. Usage: vite-node screenshots.ts OUT_FOLDER [SAMPLE_FILE]
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchSchedulePage, openInEditor } from '../../testing/schedulePage';

const out = process.argv[2];
if (!out) throw new Error('usage: screenshots.ts OUT_FOLDER [SAMPLE_FILE]');
const samples =
  process.env.VENDRIX_SAMPLES_DIR ?? join(__dirname, '..', '..', '..', '..', 'shared', 'samples', 'mspdi');
const sample = process.argv[3] ?? 'joniles__MPXJ.Net__Sample1.xml';
mkdirSync(out, { recursive: true });

const app = await launchSchedulePage({ open: false });
try {
  const { page } = app;
  await page.setViewportSize({ width: 1400, height: 860 });
  await openInEditor(app, sample, readFileSync(join(samples, sample)));
  await page.waitForTimeout(500);

  const rows = page.locator('.vr-gk-row [data-column="rowNumber"]');
  const shot = async (name: string) => {
    await page.waitForTimeout(200);
    await page.screenshot({ path: join(out, `${name}.png`) });
  };

  await rows.nth(2).click();
  await page.keyboard.press('Shift+F2');
  await page.getByTestId('task-details').waitFor();
  await shot('task-details');
  await page.getByRole('button', { name: /Add, rename or remove fields|Add a field/ }).click();
  await page.getByTestId('field-manager').waitFor();
  await shot('fields-manager');
  await page.getByRole('button', { name: 'Add a field' }).click();
  await page.getByLabel('Type').selectOption('DROPDOWN');
  await shot('fields-add');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');

  await rows.nth(1).click();
  await rows.nth(4).click({ modifiers: ['Shift'] });
  await page.keyboard.press('Shift+F2');
  await page.getByTestId('bulk-edit').waitFor();
  await shot('bulk-edit');
  await page.keyboard.press('Escape');

  await page.getByRole('group', { name: 'Views' }).getByRole('button', { name: 'Resource sheet' }).click();
  await page.getByTestId('resource-sheet').waitFor();
  await shot('resource-sheet');
} finally {
  await app.close();
}
