// The editing dialogs and the resource sheet in headless Chromium over the built page and
// the real core: each dialog opened from the command registry, edited with the keyboard and
// the mouse, confirmed and cancelled (Cancel takes back what it already sent), with the
// focus going back to where it was.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { housePlan as plan } from '../core/testing/housePlan';
import { planXml } from '../core/testing/planXml';
import { darkPixels } from '../testing/pixels';
import { cellValue, editCell } from '../testing/tableCells';
import { launchSchedulePage, openInEditor, type SchedulePage } from '../testing/schedulePage';

describe('the editing dialogs in a browser', () => {
  let app: SchedulePage;
  beforeEach(async () => {
    app = await launchSchedulePage({ open: false });
    await app.page.setViewportSize({ width: 1400, height: 900 });
    await openInEditor(app, 'House.xml', new TextEncoder().encode(planXml(plan)));
  });
  afterEach(async () => {
    await app?.close();
  });

  const row = (uid: string) => app.page.locator(`.vr-gk-row[data-id="${uid}"] [data-column="rowNumber"]`);
  const cell = (uid: string, column: string) =>
    app.page.locator(`.vr-gk-row[data-id="${uid}"] [data-column="${column}"]`);
  // The focused element by its accessible name (its label), else its text or tag.
  const focused = () =>
    app.page.evaluate(() => {
      const el = document.activeElement;
      if (!el || el === document.body) return null;
      const labelled = (el as HTMLInputElement).labels?.[0]?.textContent;
      return el.getAttribute('aria-label') ?? labelled ?? (el.textContent?.trim() || el.tagName);
    });
  const lastDirty = () => {
    const dirty = app.shell.requests.filter((r) => r.command === 'set_document_dirty');
    return dirty[dirty.length - 1]?.args?.dirty;
  };

  it('tells the shell that the plan has unsaved changes when that flips, not at every edit', async () => {
    const { page } = app;
    const sent = () =>
      app.shell.requests.filter((r) => r.command === 'set_document_dirty').map((r) => r.args?.dirty);
    for (const days of ['6', '7', '8']) {
      await editCell(page.getByLabel('Duration in days of task 2', { exact: true }));
      await page.getByLabel('Duration in days of task 2', { exact: true }).fill(days);
      await page.keyboard.press('Enter');
      await expect.poll(() => cellValue(cell('2', 'dur').locator('[data-cell]'))).toBe(days);
    }
    expect(sent()).toEqual([false, true]);
    await page.keyboard.press('Escape');
    for (let i = 0; i < 3; i += 1) await page.keyboard.press('Control+z');
    await expect.poll(sent).toEqual([false, true, false]);
  });

  it('edits a task from the keyboard, saves its notes as it closes and gives the focus back', async () => {
    const { page } = app;
    await cell('3', 'text').locator('[data-cell]').click();
    const before = await focused();
    expect(before).toBe('Name of task 3');
    await page.keyboard.press('Shift+F2');
    const details = page.getByTestId('task-details');
    await details.waitFor();
    await expect.poll(focused).toBe('Constraint');
    expect(await page.getByTestId('why-these-dates').innerText()).toContain(
      'Its start is set by Survey (finish to start).',
    );

    // As late as possible, then Must start on: the date field pins the task's own start.
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    const pinned = details.getByLabel('Constraint date');
    await pinned.waitFor();
    expect(await pinned.inputValue()).toBe('2025-03-10');

    await details.getByLabel('Notes (description)').focus();
    await page.keyboard.type('Order bricks  ');
    await page.keyboard.press('Escape');
    await details.waitFor({ state: 'detached' });
    await expect.poll(focused).toBe(before);

    await page.keyboard.press('Shift+F2');
    await details.waitFor();
    expect(await details.getByLabel('Notes (description)').inputValue()).toBe('Order bricks');
    expect(await details.getByLabel('Constraint', { exact: true }).inputValue()).toBe('MSO');
    await details.getByRole('button', { name: 'Done', exact: true }).click();
    await details.waitFor({ state: 'detached' });

    // Two steps: the notes, then the constraint (undone outside the name field, which has
    // an undo of its own).
    await page.evaluate(() => (document.activeElement as HTMLElement).blur());
    await page.keyboard.press('Control+z');
    await page.keyboard.press('Shift+F2');
    await details.waitFor();
    expect(await details.getByLabel('Notes (description)').inputValue()).toBe('');
    expect(await details.getByLabel('Constraint', { exact: true }).inputValue()).toBe('MSO');
  });

  it('takes back every change of the dialog on Cancel, and drops the notes typed', async () => {
    const { page } = app;
    await cell('3', 'text').locator('[data-cell]').click();
    const before = await focused();
    await page.keyboard.press('Shift+F2');
    const details = page.getByTestId('task-details');
    await details.waitFor();
    await details.getByLabel('Milestone').click();
    await expect.poll(() => cellValue(cell('3', 'dur').locator('[data-cell]'))).toBe('0');
    await details.getByLabel('Deadline').focus();
    await page.keyboard.type('03012025');
    await page.keyboard.press('Enter');
    await expect.poll(() => details.innerText()).toContain('It finishes');
    await details.getByLabel('Notes (description)').fill('Not wanted');
    expect(await details.innerText()).toContain(
      'Each change reschedules the plan as you make it. Cancel puts them all back.',
    );

    await details.getByRole('button', { name: 'Cancel' }).click();
    await details.waitFor({ state: 'detached' });
    await expect.poll(() => cellValue(cell('3', 'dur').locator('[data-cell]'))).toBe('3');
    await expect.poll(lastDirty).toBe(false);
    await expect.poll(focused).toBe(before);

    await page.keyboard.press('Shift+F2');
    await details.waitFor();
    expect(await details.getByLabel('Notes (description)').inputValue()).toBe('');
    expect(await details.getByLabel('Deadline').inputValue()).toBe('');
    expect(await details.getByLabel('Milestone').isChecked()).toBe(false);
  });

  it('shows no date in an empty date field of the dialogs until it is typed in', async () => {
    const { page } = app;
    await row('3').click();
    await page.keyboard.press('Shift+F2');
    const details = page.getByTestId('task-details');
    await details.waitFor();
    const deadline = details.getByLabel('Deadline');
    // Its calendar button, at the right end, is not the date.
    const drawn = () => darkPixels(page, deadline, 28);
    expect(await deadline.inputValue()).toBe('');
    expect(await drawn()).toBe(0);

    // Typed in, its parts show; a whole date stays shown once it is left.
    await deadline.focus();
    expect(await drawn()).toBeGreaterThan(20);
    await page.keyboard.type('03312025');
    await page.keyboard.press('Enter');
    await details.getByLabel('Notes (description)').focus();
    await expect.poll(() => deadline.inputValue()).toBe('2025-03-31');
    expect(await drawn()).toBeGreaterThan(20);

    // Cleared, it shows nothing again.
    await details.getByRole('button', { name: 'Clear', exact: true }).click();
    await expect.poll(() => deadline.inputValue()).toBe('');
    expect(await drawn()).toBe(0);
    await page.keyboard.press('Escape');
    await details.waitFor({ state: 'detached' });

    // Bulk edit's start, mixed over Survey and Walls: nothing drawn until it is typed in.
    await row('2').click();
    await row('3').click({ modifiers: ['Shift'] });
    await page.keyboard.press('Shift+F2');
    const bulk = page.getByTestId('bulk-edit');
    await bulk.waitFor();
    const start = bulk.getByLabel('Start', { exact: true });
    expect(await start.inputValue()).toBe('');
    expect(await darkPixels(page, start, 28)).toBe(0);
    await start.focus();
    await page.keyboard.type('03172025');
    await bulk.getByLabel('Resources (separate names with commas)').focus();
    expect(await start.inputValue()).toBe('2025-03-17');
    expect(await darkPixels(page, start, 28)).toBeGreaterThan(20);
  });

  it('opens the fields manager from task details and keeps letters out of a number field', async () => {
    const { page } = app;
    await row('3').click();
    await page.keyboard.press('Shift+F2');
    await page.getByTestId('task-details').waitFor();
    await page.getByTestId('task-details').getByRole('button', { name: 'Add a field' }).click();
    const manager = page.getByTestId('field-manager');
    await manager.waitFor();
    await manager.getByRole('button', { name: 'Add a field' }).click();
    await page.keyboard.type('Cost code');
    await manager.getByLabel('Type').selectOption('NUMBER');
    await manager.getByLabel('Name', { exact: true }).press('Enter');
    await manager.getByTestId('field-row').waitFor();
    await expect.poll(focused).toBe('Add a field');
    await page.keyboard.press('Escape');
    await manager.waitFor({ state: 'detached' });
    await expect.poll(focused).toBe('Add, rename or remove fields');

    const field = page.getByTestId('details-custom-fields').getByLabel('Cost code');
    await field.focus();
    await page.keyboard.type('1a.2.3');
    expect(await field.inputValue()).toBe('1.2.3');
    await page.keyboard.press('Enter');
    expect(await page.getByTestId('task-details').getByRole('status').innerText()).toBe(
      'Cost code takes a number.',
    );
    expect(await field.getAttribute('aria-invalid')).toBe('true');
    await field.fill('1,5');
    await page.keyboard.press('Enter');
    await expect.poll(() => field.inputValue()).toBe('1.5');
    expect(await field.getAttribute('aria-invalid')).toBe(null);
  });

  it('adds, renames and removes custom fields, each refused or undone as one step', async () => {
    const { page } = app;
    await row('3').click();
    await page.keyboard.press('Shift+F2');
    await page.getByTestId('task-details').getByRole('button', { name: 'Add a field' }).click();
    const manager = page.getByTestId('field-manager');
    expect(await manager.innerText()).toContain('This plan has no custom fields yet.');
    await manager.getByRole('button', { name: 'Add a field' }).click();
    await page.keyboard.type('Colour');
    expect(await manager.innerText()).toContain('Kept in the file as Microsoft Project’s Text1.');
    await page.keyboard.press('Enter');
    await manager.getByRole('button', { name: 'Add a field' }).click();
    await page.keyboard.type('colour');
    await page.keyboard.press('Enter');
    expect(await manager.getByTestId('field-problem').innerText()).toBe(
      'This plan already has a field called "colour".',
    );
    await page.keyboard.press('Escape');
    expect(await manager.getByTestId('add-field-form').count()).toBe(0);

    await manager.getByRole('button', { name: 'Rename Colour' }).click();
    await expect.poll(focused).toBe('New name for Colour');
    await page.keyboard.type('Hue');
    await page.keyboard.press('Enter');
    await manager.getByText('Hue').waitFor();
    await expect.poll(focused).toBe('Rename Hue');

    await manager.getByRole('button', { name: 'Remove Hue' }).click();
    expect(await manager.getByRole('group', { name: 'Remove Hue?' }).innerText()).toContain(
      'Remove Hue? No task has a value in it. Undo brings it back.',
    );
    await manager.getByRole('button', { name: 'Remove field' }).click();
    await expect.poll(() => manager.getByTestId('field-row').count()).toBe(0);
    await page
      .getByRole('dialog', { name: 'Columns and fields' })
      .getByRole('button', { name: 'Done' })
      .click();
    await manager.waitFor({ state: 'detached' });
    // Cancel in task details takes back the three field edits made from it.
    await page.getByTestId('task-details').getByRole('button', { name: 'Cancel' }).click();
    await expect.poll(lastDirty).toBe(false);
  });

  it('applies a bulk edit to every selected task as one step, refuses what it cannot apply, and cancels', async () => {
    const { page } = app;
    await row('3').click();
    await row('4').click({ modifiers: ['Shift'] });
    const before = await focused();
    await page.keyboard.press('Shift+F2');
    const bulk = page.getByTestId('bulk-edit');
    await bulk.waitFor();
    expect(await page.getByRole('dialog').locator('.vr-panel-title').innerText()).toBe('Change 2 tasks');
    await expect.poll(focused).toBe('Duration (working days)');
    expect(await bulk.getByLabel('Duration (working days)').getAttribute('placeholder')).toBe('Mixed');
    const apply = bulk.getByRole('button', { name: 'Apply to 2 tasks' });
    expect(await apply.isDisabled()).toBe(true);
    // Tab and Shift+Tab go round the dialog and never leave it.
    for (const key of ['Tab', 'Shift+Tab']) {
      for (let i = 0; i < 24; i += 1) {
        await page.keyboard.press(key);
        expect(await page.evaluate(() => document.activeElement?.closest('[role="dialog"]') !== null)).toBe(
          true,
        );
      }
    }
    await bulk.getByLabel('Duration (working days)').focus();

    await page.keyboard.type('x4');
    expect(await bulk.getByLabel('Duration (working days)').inputValue()).toBe('4');
    await bulk.getByLabel('% complete').fill('101');
    await apply.click();
    expect(await bulk.getByRole('status').innerText()).toBe('Percent complete is a number from 0 to 100.');
    await bulk.getByLabel('% complete').fill('50');
    await apply.click();
    await bulk.waitFor({ state: 'detached' });
    await expect.poll(focused).toBe(before);
    await expect.poll(() => cellValue(cell('3', 'dur').locator('[data-cell]'))).toBe('4');
    expect(await cellValue(cell('4', 'dur').locator('[data-cell]'))).toBe('4');

    await page.keyboard.press('Control+z');
    await expect.poll(() => cellValue(cell('3', 'dur').locator('[data-cell]'))).toBe('3');
    expect(await cellValue(cell('4', 'dur').locator('[data-cell]'))).toBe('2');
    await expect.poll(lastDirty).toBe(false);

    await page.keyboard.press('Shift+F2');
    await bulk.waitFor();
    await page.keyboard.type('9');
    await page.keyboard.press('Escape');
    await bulk.waitFor({ state: 'detached' });
    await expect.poll(focused).toBe(before);
    expect(await cellValue(cell('3', 'dur').locator('[data-cell]'))).toBe('3');
  });

  it('says where a typed date lands, and which predecessor keeps a typed start from taking effect', async () => {
    const { page } = app;
    const info = page.getByTestId('editor-info');
    // Saturday Mar 15 for Roof: the earliest working day after it.
    await page.getByLabel('Start of task 4', { exact: true }).focus();
    await page.keyboard.type('03152025');
    await page.keyboard.press('Enter');
    await expect
      .poll(() => info.innerText())
      .toBe(
        'Sat, Mar 15 is not a working day on this plan’s calendar, so the earliest this task can start is Mon, Mar 17.',
      );

    // Walls cannot start before Survey finishes.
    await page.getByLabel('Start of task 3', { exact: true }).focus();
    await page.keyboard.type('03042025');
    await page.keyboard.press('Enter');
    await expect
      .poll(() => info.innerText())
      .toBe(
        'Walls cannot start before Mon, Mar 10: Survey finishes Fri, Mar 7. Kept as start no earlier than Tue, Mar 4. Clear it from the row menu.',
      );

    // Undo clears the hint.
    await page.evaluate(() => (document.activeElement as HTMLElement).blur());
    await page.keyboard.press('Control+z');
    await expect.poll(() => info.count()).toBe(0);
  });

  it('edits the resource sheet and shows a resource’s tasks on the Gantt', async () => {
    const { page } = app;
    await page.getByRole('group', { name: 'Views' }).getByRole('button', { name: 'Resource sheet' }).click();
    const sheet = page.getByTestId('resource-sheet');
    await sheet.waitFor();
    expect(await page.getByTestId('resource-count').innerText()).toBe('2 resources');
    const ann = sheet.getByTestId('resource-row').first();
    expect(await ann.locator('[data-column="standardRate"]').innerText()).toContain('/day');
    const rate = page.getByLabel('Standard rate per day of resource 1');
    expect(await rate.inputValue()).toBe('400');
    await rate.fill('480');
    await page.keyboard.press('Enter');
    await expect.poll(() => page.getByLabel('Standard rate per day of resource 1').inputValue()).toBe('480');
    expect(await page.getByLabel('Standard rate per min of resource 2').inputValue()).toBe('1');

    const units = page.getByLabel('Max units of resource 2');
    await units.fill('-5');
    await page.keyboard.press('Tab');
    await expect
      .poll(() => page.getByTestId('editor-refusal').innerText())
      .toBe('Max units are a percentage from 0 to 60000.');
    expect(await units.inputValue()).toBe('');

    await page.keyboard.press('Insert');
    await expect.poll(focused).toBe('Name of resource 3');
    expect(await page.getByLabel('Name of resource 3').inputValue()).toBe('New resource');
    await page.keyboard.type('Cy');
    await page.keyboard.press('Enter');
    await expect.poll(() => page.getByTestId('resource-count').innerText()).toBe('3 resources');
    await expect.poll(() => page.getByLabel('Name of resource 3').inputValue()).toBe('Cy');

    await ann.getByRole('button', { name: 'Show the 2 tasks for Ann on the Gantt' }).click();
    await page.locator('.vr-gk-row[data-id="3"]').waitFor();
    expect(await page.getByTestId('view-bar').innerText()).toContain('2 tasks');
    expect(await page.locator('.vr-gk-row[data-id="4"]').count()).toBe(0);
  });
});
