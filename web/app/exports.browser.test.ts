// The editor's printing and chart export in headless Chromium over the built page, with
// a stand-in shell: Ctrl+P opens the print dialog over the chart, "Save as PDF" writes a
// PDF that qpdf checks, and "Print" puts the print sheet in the page until the print
// dialog is done.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { launchSchedulePage, RawAnswer, type SchedulePage } from '../testing/schedulePage';

const SAMPLES =
  process.env.VENDRIX_SAMPLES_DIR ?? join(__dirname, '..', '..', '..', 'shared', 'samples', 'mspdi');
const PLAN = join(SAMPLES, 'claur__ProjectLibre__New Product.xml');

describe('exports from the editor', () => {
  let app: SchedulePage;
  let dir: string;
  beforeEach(async () => {
    dir = mkdtempSync(join(tmpdir(), 'vendrix-editor-exports-'));
    app = await launchSchedulePage({ open: false });
    await app.page.setViewportSize({ width: 1400, height: 820 });
    app.shell
      .answer('recovery_probe', null)
      .answer('recent_add', null)
      .answer('read_schedule_file', new RawAnswer(readFileSync(PLAN)))
      .on('pick_save_file', ({ args }) => ({
        path: `/exports/${String(args?.suggestedName)}`,
        name: args?.suggestedName,
      }))
      .answer('write_schedule_bytes', null)
      .answer('print_window', null);
    await app.page.goto(`${app.origin}/index.html`);
    await app.page.getByTestId('home-screen').waitFor();
    await app.emit('schedule:open-file', {
      path: '/plans/New Product.xml',
      name: 'New Product.xml',
      sizeBytes: 1,
    });
    await app.page.getByTestId('editor-body').waitFor();
  });
  afterEach(async () => {
    await app?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it('saves the chart as a PDF from the print dialog', async () => {
    const { page } = app;
    await page.keyboard.press('Control+p');
    const dialog = page.getByRole('dialog');
    await expect.poll(() => dialog.getByRole('heading').textContent()).toBe('Print');
    await expect
      .poll(() => page.getByTestId('export-summary').textContent())
      .toBe('2 pages, in months. 3 links cross a page edge and are not drawn.');
    await dialog.getByRole('button', { name: 'Save as PDF', exact: true }).click();
    await expect.poll(() => app.shell.commands()).toContain('write_schedule_bytes');
    const pick = app.shell.requests.find((r) => r.command === 'pick_save_file');
    expect(pick?.args).toEqual({ suggestedName: 'New Product.pdf', format: 'pdf' });
    const write = app.shell.requests.find((r) => r.command === 'write_schedule_bytes')!;
    expect(decodeURIComponent(write.headers['x-schedule-path'] ?? '')).toBe('/exports/New Product.pdf');
    const path = join(dir, 'chart.pdf');
    writeFileSync(path, write.body);
    expect(execFileSync('qpdf', ['--check', path], { encoding: 'utf8' })).toContain(
      'No syntax or stream encoding errors found',
    );
    await expect.poll(() => dialog.count()).toBe(0);
    await expect.poll(() => page.getByTestId('view-bar').textContent()).toContain('Exported New Product.pdf');
  });

  it('prints through the print sheet, which goes when printing is done', async () => {
    const { page } = app;
    await page.keyboard.press('Control+p');
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: 'Print', exact: true }).click();
    await expect.poll(() => app.shell.commands()).toContain('print_window');
    const sheet = page.getByTestId('print-sheet');
    expect(await sheet.locator('.vr-print-page svg').count()).toBeGreaterThan(0);
    expect(await sheet.locator('svg text').allTextContents()).toContain('Project1');
    await expect.poll(() => dialog.count()).toBe(0);
    await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
    await expect.poll(() => sheet.count()).toBe(0);
  });
});
