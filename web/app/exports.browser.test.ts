// The editor's printing and exports in headless Chromium over the built page, with a
// stand-in shell: Ctrl+P opens the print dialog over the chart, "Save as PDF" writes a
// PDF that qpdf checks, and "Print" puts the print sheet in the page until the print
// dialog is done; the File menu's entries start the same flows by mouse and keyboard.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parse } from 'csv-parse/sync';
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
      .answer('write_schedule_file', null)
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

  const fileEntry = (name: string) =>
    app.page.getByRole('menu', { name: 'File' }).getByRole('menuitem', { name, exact: true });
  const heading = () => app.page.getByRole('dialog').getByRole('heading').textContent();
  const pressed = (name: string) =>
    app.page.getByRole('dialog').getByRole('button', { name, exact: true }).getAttribute('aria-pressed');

  it('offers printing and both exports in the File menu of the Gantt view, each opening its flow', async () => {
    const { page } = app;
    const cell = page.locator('[aria-label="Duration in days of task 3"]');
    await cell.click();
    await page.keyboard.press('Alt+f');
    for (const name of ['Print…', 'Task table as CSV…', 'Chart as PDF or picture…']) {
      expect(await fileEntry(name).getAttribute('aria-disabled'), name).toBeNull();
    }
    await fileEntry('Chart as PDF or picture…').click();
    await expect.poll(heading).toBe('Export the chart');
    expect(await pressed('Chart and table')).toBe('true');
    await page.keyboard.press('Escape');
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);
    // The focus goes back to the cell the menu was opened from.
    await expect.poll(() => cell.evaluate((element) => element === document.activeElement)).toBe(true);

    // By keyboard: type-ahead to Print… and Enter.
    await page.keyboard.press('Alt+f');
    await page.keyboard.press('p');
    expect(
      await page.evaluate(() => document.activeElement?.querySelector('.vr-menu-label')?.textContent),
    ).toBe('Print…');
    await page.keyboard.press('Enter');
    await expect.poll(heading).toBe('Print');
    expect(await pressed('Chart and table')).toBe('true');
    await page.getByRole('dialog').getByRole('button', { name: 'Print', exact: true }).click();
    await expect.poll(() => app.shell.commands()).toContain('print_window');
  });

  it('saves the task table as CSV from the File menu, which a CSV reader reads back', async () => {
    const { page } = app;
    await page.keyboard.press('Alt+f');
    await page.keyboard.press('t');
    expect(
      await page.evaluate(() => document.activeElement?.querySelector('.vr-menu-label')?.textContent),
    ).toBe('Task table as CSV…');
    await page.keyboard.press('Enter');
    await expect.poll(() => app.shell.commands()).toContain('write_schedule_file');
    const pick = app.shell.requests.find((r) => r.command === 'pick_save_file');
    expect(pick?.args).toEqual({ suggestedName: 'New Product.csv', format: 'csv' });
    const write = app.shell.requests.find((r) => r.command === 'write_schedule_file')!;
    expect(write.args?.path).toBe('/exports/New Product.csv');
    const text = String(write.args?.contents);
    expect(text.startsWith('\uFEFFRow,')).toBe(true);
    expect(text.endsWith('\r\n')).toBe(true);
    const rows: string[][] = parse(text.slice(1), { relaxColumnCount: false });
    const [header, ...body] = rows;
    const name = header!.indexOf('Name');
    expect(body.map((row) => row[name])).toContain('Prototype design');
    await expect.poll(() => page.getByTestId('view-bar').textContent()).toContain('Exported New Product.csv');
  });

  it('on the task sheet offers the table CSV and prints the table alone, with no chart entry', async () => {
    const { page } = app;
    await page.getByRole('button', { name: 'Task sheet', exact: true }).click();
    await page.keyboard.press('Alt+f');
    expect(await fileEntry('Task table as CSV…').getAttribute('aria-disabled')).toBeNull();
    expect(await fileEntry('Chart as PDF or picture…').count()).toBe(0);
    await fileEntry('Print…').click();
    await expect.poll(heading).toBe('Print');
    expect(await pressed('Table only')).toBe('true');
  });
});
