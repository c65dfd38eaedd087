// The frame and the editor in headless Chromium over the built page, with a stand-in
// shell handing real Project XML files over as the command line would.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { launchSchedulePage, RawAnswer, type SchedulePage } from '../testing/schedulePage';

const SAMPLES =
  process.env.VENDRIX_SAMPLES_DIR ?? join(__dirname, '..', '..', '..', 'shared', 'samples', 'mspdi');
const PLAN = join(SAMPLES, 'claur__ProjectLibre__New Product.xml');

describe('the frame in a browser', () => {
  let app: SchedulePage;
  beforeEach(async () => {
    app = await launchSchedulePage({ open: false });
    await app.page.setViewportSize({ width: 1400, height: 820 });
    app.shell.answer('recovery_probe', null).answer('recent_add', null);
    await app.page.goto(`${app.origin}/index.html`);
    await app.page.getByTestId('home-screen').waitFor();
  });
  afterEach(async () => {
    await app?.close();
  });

  // The status bar's parts but the bar-colour legend, which has tests of its own.
  const statusWithoutLegend = () =>
    app.page.getByTestId('editor-status').evaluate((bar) =>
      [...bar.children]
        .filter((part) => part.getAttribute('data-testid') !== 'legend')
        .map((part) => part.textContent)
        .join(''),
    );

  async function hand(path: string, name: string, bytes: Uint8Array) {
    app.shell.answer('read_schedule_file', new RawAnswer(bytes));
    await app.emit('schedule:open-file', { path, name, sizeBytes: bytes.length });
  }

  it('opens a handed-over plan in the editor and asks before a summary with tasks inside goes', async () => {
    const { page } = app;
    await hand('/plans/New Product.xml', 'New Product.xml', readFileSync(PLAN));
    await page.getByTestId('editor-body').waitFor();
    expect(await page.getByTestId('title-file').textContent()).toBe('New Product.xml');
    // The status bar: the task count, the note on the critical path and where the plan came
    // from, with the bar colours among them on the Gantt view.
    await expect.poll(statusWithoutLegend).toBe(
      // ProjectLibre marked other tasks critical than the ones worked out here.
      "43 tasksCritical path worked out here from this file's dates. Completed work is not on it." +
        'Read on this machine. Nothing was uploaded.',
    );
    expect(await app.page.getByTestId('legend').textContent()).toMatch(/^Critical path/);
    expect(await page.getByRole('group', { name: 'Views' }).getByRole('button').allTextContents()).toEqual([
      'Gantt',
      'Task sheet',
      'Resource sheet',
    ]);

    // Row 2 is the summary "Design Phase" with three tasks inside.
    await page.locator('.vr-gk-row[data-id="3"] [data-column="rowNumber"]').click();
    await page.keyboard.press('Delete');
    const dialog = page.getByRole('dialog');
    await dialog.waitFor();
    expect(await dialog.locator('.vr-panel-title').textContent()).toBe(
      'Delete Design Phase and the 3 tasks inside it?',
    );
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Cancel');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    expect(await page.locator('.vr-gk-row[data-id="3"]').count()).toBe(1);

    // Ctrl+F goes to the find box, which narrows the rows and counts the matches.
    await page.keyboard.press('Control+f');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe(
      'Find a task by name',
    );
    await page.keyboard.type('prototype');
    await expect.poll(() => page.getByTestId('view-bar').textContent()).toContain('3 matches');
  });

  it('offers a recovery copy put off for later again from the view bar', async () => {
    const { page, shell } = app;
    shell.answer('recovery_probe', { writtenAtMs: Date.now() - 60_000, sizeBytes: 10 });
    await hand('/plans/New Product.xml', 'New Product.xml', readFileSync(PLAN));
    const dialog = page.getByRole('dialog');
    await dialog.waitFor();
    expect(await dialog.locator('.vr-panel-title').textContent()).toBe(
      'Recover unsaved changes to New Product.xml?',
    );
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await page.getByTestId('view-bar').getByRole('button', { name: 'Recover changes…' }).click();
    await dialog.waitFor();
    expect(await page.getByTestId('view-bar').getByRole('button', { name: 'Recover changes…' }).count()).toBe(
      0,
    );
  });

  it("draws the editor's buttons as the frame's own buttons", async () => {
    const { page } = app;
    await hand('/plans/New Product.xml', 'New Product.xml', readFileSync(PLAN));
    await page.getByTestId('editor-body').waitFor();
    const look = (button: ReturnType<typeof page.getByRole>) =>
      button.evaluate((b) => {
        const style = getComputedStyle(b);
        return [style.borderTopColor, style.backgroundColor, style.fontWeight, style.height];
      });
    // The shared button: the theme's second border, its background, weight 500; compact, 28 px.
    const shared = ['rgb(203, 213, 225)', 'rgb(255, 255, 255)', '500', '28px'];
    expect(await look(page.getByRole('button', { name: 'Filter', exact: true }))).toEqual(shared);
    await page.getByRole('button', { name: 'Filter Task name' }).click();
    expect(await look(page.getByTestId('column-filter').getByRole('button', { name: 'Done' }))).toEqual(
      shared,
    );
  });

  it('says in the status bar when the file marked other tasks critical than those worked out', async () => {
    const { page } = app;
    // Two tasks, the second after the first: both drive the finish, and the file marks neither.
    const task = (uid: number, day: number) =>
      `<Task><UID>${uid}</UID><ID>${uid}</ID><Name>Step ${uid}</Name><Start>2024-02-0${day}T08:00:00</Start>` +
      `<Finish>2024-02-0${day}T17:00:00</Finish><Duration>PT8H0M0S</Duration><Critical>0</Critical>` +
      (uid > 1 ? `<PredecessorLink><PredecessorUID>${uid - 1}</PredecessorUID></PredecessorLink>` : '') +
      '</Task>';
    const xml = `<Project><Name>Chain</Name><Tasks>${task(1, 5)}${task(2, 6)}</Tasks></Project>`;
    await hand('/plans/chain.xml', 'chain.xml', new TextEncoder().encode(xml));
    await page.getByTestId('editor-body').waitFor();
    await expect
      .poll(statusWithoutLegend)
      .toBe(
        "2 tasksCritical path worked out here from this file's dates. Completed work is not on it." +
          'Read on this machine. Nothing was uploaded.',
      );
  });

  it("starts the open's spinner turning after a second, and any other spinner at once", async () => {
    const spins = await app.page.evaluate(() =>
      ['vr-spin vr-spin-late', 'vr-spin'].map((classes) => {
        const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
        svg.setAttribute('class', classes);
        document.body.append(svg);
        const style = getComputedStyle(svg);
        const spin = [style.animationName, style.animationDuration, style.animationDelay];
        svg.remove();
        return spin.join(' ');
      }),
    );
    expect(spins).toEqual(['vr-spin 0.9s 1s', 'vr-spin 0.9s 0s']);
  });

  it('shows why a file could not be opened and goes back home', async () => {
    const { page } = app;
    await hand('/plans/notes.xml', 'notes.xml', new TextEncoder().encode('<notes>not a schedule</notes>'));
    const notice = page.getByTestId('open-error');
    await notice.waitFor();
    expect(await notice.locator('h1').textContent()).toBe('notes.xml could not be opened');
    expect(await notice.locator('p').textContent()).toMatch(
      /^This file could not be read as a Microsoft Project schedule\. /,
    );
    await notice.getByRole('button', { name: 'Back' }).click();
    await page.getByTestId('home-screen').waitFor();
  });
});
