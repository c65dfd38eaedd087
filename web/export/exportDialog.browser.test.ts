// The export dialog in headless Chromium over the real core: its form by
// format and content, the preview and summary, each action with its step and
// failure, a layout too large, printing through the print sheet, and the
// keyboard. Screenshots go to web/test-results for a look by eye.
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { FixturePlan } from '../core/testing/planXml';
import { openExportPage } from './testing/exportPage';
import type { MountOptions } from './testing/exportHarness';
import type { SchedulePage } from '../testing/schedulePage';

const shots = join(dirname(fileURLToPath(import.meta.url)), '..', 'test-results');

const plan: FixturePlan = {
  name: 'Office move',
  holidays: ['2024-03-12'],
  tasks: [
    { uid: '1', name: 'Prepare', summary: true, start: '2024-03-04', finish: '2024-03-15' },
    { uid: '2', name: 'Survey the new floor', level: 2, start: '2024-03-04', finish: '2024-03-06' },
    {
      uid: '3',
      name: 'Order furniture',
      level: 2,
      start: '2024-03-07',
      finish: '2024-03-15',
      percent: 40,
      links: [{ from: '2' }],
    },
    {
      uid: '4',
      name: 'Move day',
      start: '2024-03-18',
      finish: '2024-03-18',
      milestone: true,
      links: [{ from: '3' }],
    },
  ],
};

const bigPlan: FixturePlan = {
  tasks: Array.from({ length: 29 * 401 }, (_, i) => ({
    uid: String(i + 1),
    name: `Task ${i + 1}`,
    start: '2024-03-04',
    finish: '2024-03-05',
  })),
};

describe('the export dialog', () => {
  let p: SchedulePage;
  beforeAll(async () => {
    mkdirSync(shots, { recursive: true });
    p = await openExportPage();
  });
  afterAll(async () => {
    await p?.close();
  });

  const mount = (options: MountOptions) => p.page.evaluate((o) => window.exportHarness.mount(o), options);
  const dialog = () => p.page.getByRole('dialog');
  const button = (name: string) => dialog().getByRole('button', { name, exact: true });
  const summary = () => p.page.getByTestId('export-summary');
  const labels = () => dialog().locator('.vr-export-label').allTextContents();

  it('previews the first page, sums the pages up and exports the PDF', async () => {
    await mount({ fixture: plan });
    await expect.poll(() => dialog().getByRole('heading').textContent()).toBe('Export the chart');
    await expect.poll(() => summary().textContent()).toBe('1 page, in days.');
    const preview = dialog().getByRole('img', { name: 'The first page' });
    expect(await preview.locator('svg text').allTextContents()).toContain('Order furniture');
    expect(await labels()).toEqual([
      'Format',
      'Include',
      'Paper',
      'Orientation',
      'Margins',
      'Fit the timeline to',
      'Timescale',
      'Dates',
    ]);
    await p.page.screenshot({ path: join(shots, 'export-dialog-pdf.png') });

    await button('Export PDF').click();
    await expect.poll(() => p.page.evaluate(() => window.exportHarness.recorded().pdfs.length)).toBe(1);
    const pdf = await p.page.evaluate(() => window.exportHarness.recorded().pdfs[0]);
    expect(pdf).toMatchObject({ pages: 1, head: '%PDF-1.4' });
    await expect.poll(() => dialog().count()).toBe(0);
  });

  it('hides the PDF-only fields for a picture and the timeline fields for the table alone', async () => {
    await mount({ fixture: plan });
    await button('Picture (PNG)').click();
    await expect.poll(labels).toEqual(['Format', 'Timescale', 'Dates']);
    await expect.poll(() => summary().textContent()).toMatch(/^One picture, \d+ by \d+ pixels, in days\.$/);
    expect(await button('Copy picture').isVisible()).toBe(true);
    expect(await button('Print').count()).toBe(0);
    await p.page.screenshot({ path: join(shots, 'export-dialog-png.png') });

    await button('PDF pages').click();
    await button('Table only').click();
    await expect.poll(labels).toEqual(['Format', 'Include', 'Paper', 'Orientation', 'Margins']);
    await expect.poll(() => summary().textContent()).toBe('1 page, the table only.');
    expect(await dialog().getByLabel('Links between tasks').count()).toBe(0);
  });

  it('offers the whole plan again once a date is set', async () => {
    await mount({ fixture: plan });
    await dialog().getByLabel('From').fill('2024-03-11');
    await expect.poll(() => button('Use the whole plan').count()).toBe(1);
    await button('Use the whole plan').click();
    expect(await dialog().getByLabel('From').inputValue()).toBe('');
    expect(await button('Use the whole plan').count()).toBe(0);
  });

  it('exports the picture, and a failing copy says why', async () => {
    await mount({ fixture: plan, copyFails: 'The clipboard is busy.' });
    await button('Picture (PNG)').click();
    await button('Copy picture').click();
    await expect
      .poll(() => dialog().getByRole('alert').textContent())
      .toBe('The chart could not be exported. The clipboard is busy.');
    await button('Export picture').click();
    await expect.poll(() => p.page.evaluate(() => window.exportHarness.recorded().pngs.length)).toBe(1);
  });

  it('disables every action for 401 pages and says what to change', async () => {
    await mount({ fixture: bigPlan });
    await expect
      .poll(() => summary().textContent())
      .toBe('That would be 401 pages. Choose larger paper, fewer pages wide or a shorter date range.');
    for (const name of ['Export PDF', 'Print']) expect(await button(name).isDisabled()).toBe(true);
    expect(await button('Cancel').isDisabled()).toBe(false);
    await dialog().getByLabel('Paper').selectOption('A3');
    await expect.poll(() => summary().textContent()).toMatch(/^\d+ pages, in /);
    expect(await button('Export PDF').isDisabled()).toBe(false);
  });

  it('cannot be closed while the PDF is being built, and closes as the caller decides after', async () => {
    await mount({ fixture: plan, holdPdf: true });
    await button('Export PDF').click();
    await expect.poll(() => button('Cancel').isDisabled()).toBe(true);
    expect(await dialog().locator('.vr-btn-primary').textContent()).toBe('Building the PDF');
    await p.page.keyboard.press('Escape');
    expect(await dialog().count()).toBe(1);
    await p.page.evaluate(() => window.exportHarness.releasePdf());
    await expect.poll(() => dialog().count()).toBe(0);
  });

  it('prints through the print sheet, one drawing per page of the layout', async () => {
    await mount({ fixture: plan, intent: 'print', initialContent: 'table' });
    await expect.poll(() => dialog().getByRole('heading').textContent()).toBe('Print');
    expect(await button('PDF pages').count()).toBe(0);
    expect(await dialog().locator('.vr-panel-actions button').allTextContents()).toEqual([
      'Cancel',
      'Save as PDF',
      'Print',
    ]);
    await expect.poll(() => summary().textContent()).toBe('1 page, the table only.');
    await p.page.screenshot({ path: join(shots, 'export-dialog-print.png') });
    await button('Print').click();
    await expect.poll(() => p.page.evaluate(() => window.exportHarness.recorded().prints.length)).toBe(1);
    const sheet = p.page.getByTestId('print-sheet');
    expect(await sheet.getAttribute('aria-hidden')).toBe('true');
    expect(await sheet.locator('style').textContent()).toBe('@page { size: 841.89pt 595.28pt; margin: 0; }');
    expect(await sheet.locator('.vr-print-page svg').count()).toBe(1);
    expect(await sheet.locator('svg text').allTextContents()).toContain(
      'Printed from Vendrix Schedule, 6 Mar 2024. www.vendrix.example/schedule',
    );
    expect(
      await p.page.evaluate(
        () => document.querySelector('[data-testid="print-sheet"]')?.parentElement === document.body,
      ),
    ).toBe(true);
  });

  it('starts on the main button, keeps Tab inside and gives the focus back on Escape', async () => {
    await mount({ fixture: plan });
    await p.page.getByTestId('reopen').focus();
    await p.page.keyboard.press('Escape');
    await expect.poll(() => dialog().count()).toBe(0);
    await p.page.getByTestId('reopen').press('Enter');
    await expect.poll(() => p.page.evaluate(() => document.activeElement?.textContent)).toBe('Export PDF');
    // From the last control Tab wraps to the first: the frame's close button, then the form.
    await p.page.keyboard.press('Tab');
    expect(await p.page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Close');
    await p.page.keyboard.press('Tab');
    expect(await p.page.evaluate(() => document.activeElement?.textContent)).toBe('PDF pages');
    await p.page.keyboard.press('Escape');
    await expect.poll(() => dialog().count()).toBe(0);
    expect(await p.page.evaluate(() => document.activeElement?.getAttribute('data-testid'))).toBe('reopen');
  });
});
