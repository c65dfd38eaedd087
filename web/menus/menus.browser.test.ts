// The menu bar, the view bar's widgets and the frame's dialogs on the built page in headless
// Chromium, over a real Project XML file handed over as the command line would: every menu
// by its access key, arrows, Home, End and type-ahead; choices that run their command and
// give the focus back; the Columns and fields dialog and Settings by keyboard and mouse.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { launchSchedulePage, RawAnswer, type SchedulePage } from '../testing/schedulePage';

const SAMPLES =
  process.env.VENDRIX_SAMPLES_DIR ?? join(__dirname, '..', '..', '..', 'shared', 'samples', 'mspdi');
const PLAN = readFileSync(join(SAMPLES, 'claur__ProjectLibre__New Product.xml'));
// Row 3 "Prototype design" (uid 4) is a plain task; row 2 "Design Phase" (uid 3) its summary.
const CELL = '[aria-label="Duration in days of task 3"]';
const CHILD_ROW = '.vr-gk-row[data-id="4"]';

const recentFiles = Array.from({ length: 12 }, (_, i) => ({
  path: `/plans/old/plan-${i + 1}.xml`,
  name: `plan-${i + 1}.xml`,
  openedAt: new Date(Date.UTC(2025, 0, 20 - i)).toISOString(),
}));

let app: SchedulePage;
const page = () => app.page;

beforeAll(async () => {
  app = await launchSchedulePage({ open: false });
  await page().setViewportSize({ width: 1400, height: 820 });
  app.shell
    .answer('recovery_probe', null)
    .answer('recent_add', null)
    .answer('recent_list', recentFiles)
    .answer('read_schedule_file', new RawAnswer(PLAN))
    .answer('plugin:opener|open_url', null);
});
afterAll(async () => {
  await app?.close();
});
// Each test starts from a fresh page and settings, with the plan handed over again.
beforeEach(async () => {
  app.shell.settings.clear();
  app.shell.requests.length = 0;
  await page().goto(`${app.origin}/index.html`);
  await page().getByTestId('home-screen').waitFor();
  await app.emit('schedule:open-file', { path: '/plans/New Product.xml', name: 'New Product.xml' });
  await page().locator(CELL).waitFor();
});

/** What holds the focus: a menu entry's label, else the element's accessible label or text. */
function focused(): Promise<string> {
  return page().evaluate(() => {
    const active = document.activeElement as HTMLElement | null;
    if (!active || active === document.body) return '(body)';
    const label = active.querySelector('.vr-menu-label');
    return (label?.textContent ?? active.getAttribute('aria-label') ?? active.textContent ?? '').trim();
  });
}

const openMenu = () => page().locator('[role="menu"]');
const menuEntries = () => openMenu().locator('[role^="menuitem"] .vr-menu-label').allTextContents();

async function focusCell() {
  await page().locator(CELL).click();
  expect(await focused()).toBe('Duration in days of task 3');
}

describe('the menu bar', () => {
  it('opens each menu by its access key at its first enabled entry', async () => {
    const cases = [
      { key: 'Alt+f', menu: 'File', first: 'Open…' },
      { key: 'Alt+e', menu: 'Edit', first: 'Insert task' },
      { key: 'Alt+v', menu: 'View', first: 'Critical path' },
      // Nothing of the Plan menu runs in this build: the focus stays on its button.
      { key: 'Alt+p', menu: 'Plan', first: 'Plan' },
    ];
    for (const { key, menu, first } of cases) {
      await focusCell();
      await page().keyboard.press(key);
      expect(await openMenu().getAttribute('aria-label'), key).toBe(menu);
      expect(await focused(), key).toBe(first);
      await page().keyboard.press('Escape');
      expect(await openMenu().count()).toBe(0);
      expect(await focused()).toBe(menu);
      // A second Escape leaves the menu bar for where the focus was.
      await page().keyboard.press('Escape');
      expect(await focused()).toBe('Duration in days of task 3');
    }
  });

  it('walks a menu with the arrows, Home, End and type-ahead, over enabled entries only', async () => {
    await focusCell();
    await page().keyboard.press('Alt+f');
    expect(await menuEntries()).toEqual([
      'Open…',
      'plan-1.xml',
      'plan-2.xml',
      'plan-3.xml',
      'plan-4.xml',
      'plan-5.xml',
      'Save',
      'Save a copy…',
      'Close',
      'Print…',
      'Task table as CSV…',
      'Chart as PDF or picture…',
      'Share with people…',
      'Publish to Vendrix…',
    ]);
    const steps: [string, string][] = [
      ['ArrowDown', 'plan-1.xml'],
      // Share and Publish need the cloud's flows: End stops at the last export.
      ['End', 'Chart as PDF or picture…'],
      ['ArrowUp', 'Task table as CSV…'],
      ['ArrowUp', 'Print…'],
      ['ArrowUp', 'Close'],
      // Save is disabled (nothing changed): Up skips it.
      ['ArrowUp', 'Save a copy…'],
      ['ArrowDown', 'Close'],
      ['End', 'Chart as PDF or picture…'],
      ['ArrowDown', 'Open…'],
      ['ArrowUp', 'Chart as PDF or picture…'],
      ['Home', 'Open…'],
      ['p', 'plan-1.xml'],
      ['p', 'plan-2.xml'],
      ['S', 'Save a copy…'],
      ['c', 'Close'],
      ['c', 'Chart as PDF or picture…'],
      ['t', 'Task table as CSV…'],
      // No entry starts with "z": the focus stays.
      ['z', 'Task table as CSV…'],
    ];
    for (const [key, expected] of steps) {
      await page().keyboard.press(key);
      expect(await focused(), key).toBe(expected);
    }
  });

  it('moves between menus with the arrows, wrapping, and leaves by Tab', async () => {
    await focusCell();
    await page().keyboard.press('Alt+f');
    await page().keyboard.press('ArrowRight');
    expect(await openMenu().getAttribute('aria-label')).toBe('Edit');
    expect(await focused()).toBe('Insert task');
    await page().keyboard.press('ArrowLeft');
    await page().keyboard.press('ArrowLeft');
    expect(await openMenu().getAttribute('aria-label')).toBe('Plan');
    // Plan has nothing enabled, so its button holds the focus, and the arrows move between buttons.
    expect(await focused()).toBe('Plan');
    await page().keyboard.press('ArrowRight');
    expect(await openMenu().getAttribute('aria-label')).toBe('File');
    expect(await focused()).toBe('File');
    await page().keyboard.press('ArrowDown');
    expect(await focused()).toBe('Open…');
    await page().keyboard.press('Tab');
    expect(await openMenu().count()).toBe(0);
    expect(await page().evaluate(() => !!document.activeElement?.closest('[role="menubar"]'))).toBe(false);
  });

  it('underlines the access letters while Alt is held, and F10 reaches the first menu', async () => {
    await focusCell();
    await page().keyboard.down('Alt');
    expect(await page().locator('.vr-access-key').allTextContents()).toEqual(['F', 'E', 'V', 'P']);
    await page().keyboard.up('Alt');
    expect(await page().locator('.vr-access-key').count()).toBe(0);

    await page().keyboard.press('F10');
    expect(await focused()).toBe('File');
    await page().keyboard.press('ArrowRight');
    expect(await focused()).toBe('Edit');
    // Enter opens the menu and leaves the focus on its button; Down then enters it.
    await page().keyboard.press('Enter');
    expect(await openMenu().getAttribute('aria-label')).toBe('Edit');
    expect(await focused()).toBe('Edit');
    await page().keyboard.press('ArrowDown');
    expect(await focused()).toBe('Insert task');
  });

  it('opens by click, follows the mouse to another menu, and closes on a press outside', async () => {
    const bar = page().getByRole('menubar', { name: 'Application' });
    await bar.getByRole('menuitem', { name: 'File' }).click();
    expect(await openMenu().getAttribute('aria-label')).toBe('File');
    await bar.getByRole('menuitem', { name: 'View' }).hover();
    expect(await openMenu().getAttribute('aria-label')).toBe('View');
    await bar.getByRole('menuitem', { name: 'View' }).click();
    expect(await openMenu().count()).toBe(0);
    await bar.getByRole('menuitem', { name: 'Edit' }).click();
    await page().getByTestId('editor-status').click();
    expect(await openMenu().count()).toBe(0);
  });

  it('runs the chosen entry and gives the focus back to where it was', async () => {
    await focusCell();
    await page().keyboard.press('Alt+e');
    await page().keyboard.press('s');
    expect(await focused()).toBe('Select all tasks');
    await page().keyboard.press('Enter');
    expect(await openMenu().count()).toBe(0);
    expect(await focused()).toBe('Duration in days of task 3');
    await expect
      .poll(() => page().getByTestId('editor-status').textContent())
      .toContain('43 tasks selected.');
  });

  it('toggles the view switches in an open menu and marks the View menu while one differs', async () => {
    await focusCell();
    await page().keyboard.press('Alt+v');
    const critical = page().getByRole('menuitemcheckbox', { name: 'Critical path' });
    expect(await critical.getAttribute('aria-checked')).toBe('true');
    await page().keyboard.press('Enter');
    // A check entry leaves its menu open, with the focus on it.
    expect(await critical.getAttribute('aria-checked')).toBe('false');
    expect(await focused()).toBe('Critical path');
    expect(await page().locator('.vr-menubar .vr-menu-dot').count()).toBe(1);
    await page().keyboard.press('Enter');
    expect(await critical.getAttribute('aria-checked')).toBe('true');
    expect(await page().locator('.vr-menubar .vr-menu-dot').count()).toBe(0);
    // The plan carries no baseline: the entry says so and cannot be chosen.
    const baseline = page().getByRole('menuitemcheckbox', { name: 'Baseline' });
    expect(await baseline.getAttribute('aria-disabled')).toBe('true');
    expect(await baseline.getAttribute('title')).toBe('This plan carries no baseline');
  });

  it('collapses and expands the outline, and says why it cannot while a find is active', async () => {
    await focusCell();
    expect(await page().locator(CHILD_ROW).count()).toBe(1);
    await page().keyboard.press('Alt+v');
    await page().getByRole('menuitem', { name: 'Collapse all' }).click();
    await expect.poll(() => page().locator(CHILD_ROW).count()).toBe(0);
    await page().keyboard.press('Alt+v');
    await page().keyboard.press('e');
    expect(await focused()).toBe('Expand all');
    await page().keyboard.press('Enter');
    await expect.poll(() => page().locator(CHILD_ROW).count()).toBe(1);

    await page().getByRole('searchbox', { name: 'Find a task by name' }).fill('prototype');
    await page().keyboard.press('Alt+v');
    for (const name of ['Expand all', 'Collapse all']) {
      expect(await page().getByRole('menuitem', { name }).getAttribute('aria-disabled'), name).toBe('true');
    }
    expect(await openMenu().locator('.vr-menu-note').textContent()).toBe(
      'A find or a filter keeps every summary task open so its matches show. Clear it to expand or collapse.',
    );
  });

  it('lists five of twelve Recent files and opens the chosen one', async () => {
    await page().keyboard.press('Alt+f');
    const recent = page().getByRole('menuitem', { name: 'plan-3.xml' });
    expect(await recent.getAttribute('title')).toBe('/plans/old/plan-3.xml');
    await recent.click();
    await expect
      .poll(() =>
        app.shell.requests
          .filter((request) => request.command === 'read_schedule_file')
          .map((request) => request.args?.path),
      )
      .toContain('/plans/old/plan-3.xml');
  });
});

describe('the view bar widgets', () => {
  it('narrows the rows to one resource with its count, and Escape closes the filter at its button', async () => {
    const filter = page().getByRole('button', { name: 'Filter', exact: true });
    await filter.click();
    const group = page().getByRole('group', { name: 'Filter tasks' });
    const resource = group.getByRole('combobox', { name: 'Show tasks for' });
    const john = (await resource.locator('option').allTextContents()).find((text) =>
      text.startsWith('John'),
    )!;
    const tasks = Number(/\((\d+)\)$/.exec(john)![1]);
    await resource.selectOption({ label: john });
    await expect.poll(() => page().getByTestId('view-bar').textContent()).toContain(`${tasks} tasks`);
    expect(await filter.locator('.vr-taskfilter-dot').count()).toBe(1);
    await page().keyboard.press('Escape');
    expect(await group.count()).toBe(0);
    expect(await focused()).toBe('Filter');

    await filter.click();
    await page().getByRole('button', { name: 'Clear all' }).click();
    await expect.poll(() => page().getByTestId('view-bar').textContent()).not.toContain(`${tasks} tasks`);
  });

  it('shows the check button in its form, disabled where this build has no health check', async () => {
    const health = page().getByTestId('health-button');
    expect(await health.textContent()).toBe('Check health');
    expect(await health.getAttribute('title')).toBe(
      "Uploads a copy of this file to Vendrix's servers for the check",
    );
    expect(await health.isDisabled()).toBe(true);
  });
});

describe('Columns and fields', () => {
  const header = (label: string) => page().locator('.vr-gk-head').getByText(label, { exact: true });

  it('hides a column by keyboard and moves one by mouse, storing both; Escape gives the focus back', async () => {
    await focusCell();
    await page().keyboard.press('Alt+v');
    await page().keyboard.press('c');
    expect(await focused()).toBe('Columns and fields…');
    await page().keyboard.press('Enter');
    const dialog = page().getByRole('dialog', { name: 'Columns and fields' });
    await dialog.waitFor();
    expect(await focused()).toBe('Done');
    expect(await dialog.locator('p').first().textContent()).toMatch(
      /^Top to bottom is left to right in the grid\. /,
    );
    expect(await dialog.getByRole('checkbox', { name: 'Task name' }).isDisabled()).toBe(true);
    expect(await dialog.getByRole('button', { name: 'Move ID left' }).isDisabled()).toBe(true);

    expect(await header('Predecessors').count()).toBe(1);
    await dialog.getByRole('checkbox', { name: 'Predecessors' }).focus();
    await page().keyboard.press('Space');
    await expect.poll(() => header('Predecessors').count()).toBe(0);
    expect(JSON.parse(app.shell.settings.get('gridHiddenColumns')!)).toEqual(['constraint', 'preds']);
    expect(JSON.parse(app.shell.settings.get('gridSeenColumns')!)).toContain('constraint');

    await dialog.getByRole('button', { name: 'Move Finish left' }).click();
    expect(JSON.parse(app.shell.settings.get('gridColumnOrder')!).slice(0, 5)).toEqual([
      'rowNumber',
      'text',
      'dur',
      'endLabel',
      'startLabel',
    ]);
    // The moved row keeps the focus on its arrow.
    expect(await focused()).toBe('Move Finish left');

    await page().keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    expect(await focused()).toBe('Duration in days of task 3');

    // Reopened, the order can be reset and everything shown again.
    await page().keyboard.press('Alt+v');
    await page().getByRole('menuitem', { name: 'Columns and fields…' }).click();
    await dialog.getByRole('button', { name: 'Reset order' }).click();
    expect(app.shell.settings.get('gridColumnOrder')).toBe('[]');
    await dialog.getByRole('button', { name: 'Show all' }).click();
    expect(app.shell.settings.get('gridHiddenColumns')).toBe('[]');
    await expect.poll(() => header('Predecessors').count()).toBe(1);
    await dialog.getByRole('button', { name: 'Done', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
  });
});

describe('Settings and about', () => {
  it('is changed by keyboard and mouse, closes on Escape, and shows the changes when reopened', async () => {
    app.shell.settings.set('privacyNoticeDismissed', '1');
    const gear = page().getByRole('button', { name: 'Settings and about' });
    await gear.click();
    const dialog = page().getByRole('dialog', { name: 'Settings and about' });
    await dialog.waitFor();
    expect(await dialog.getByTestId('settings-version').textContent()).toBe('0.1.22 for Linux');
    // This Linux build has no updater, and the host no update store.
    expect(await dialog.getByRole('region', { name: 'Updates' }).count()).toBe(0);
    expect(await dialog.getByRole('row', { name: /^Save as/ }).textContent()).toBe('Save asCtrl+Shift+S');

    // Keyboard: Tab to the autosave switch and turn it on.
    const autosave = dialog.getByRole('checkbox', { name: 'Save Project XML files automatically' });
    for (let i = 0; i < 5 && !(await autosave.evaluate((e) => e === document.activeElement)); i += 1) {
      await page().keyboard.press('Tab');
    }
    await page().keyboard.press('Space');
    await expect.poll(() => app.shell.settings.get('autosaveProjectXml')).toBe('1');
    expect(await autosave.isChecked()).toBe(true);

    // Mouse: ask before uploads again.
    expect(await dialog.getByText('The question before a file is uploaded is turned off.').count()).toBe(1);
    await dialog.getByRole('button', { name: 'Ask again' }).click();
    await expect.poll(() => app.shell.settings.get('privacyNoticeDismissed')).toBe('0');
    expect(await dialog.getByText('Vendrix Schedule asks before a file is uploaded.').count()).toBe(1);

    // "Email us" hands the prepared mail to the system.
    await dialog.getByRole('button', { name: 'Email us' }).click();
    await expect
      .poll(
        () => app.shell.requests.find((request) => request.command === 'plugin:opener|open_url')?.args?.url,
      )
      .toMatch(/^mailto:support@vendrix\.example\?subject=Vendrix%20Schedule%20feedback&body=/);

    await page().keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    expect(await focused()).toBe('Settings and about');

    await page().keyboard.press('Enter');
    await dialog.waitFor();
    expect(
      await dialog.getByRole('checkbox', { name: 'Save Project XML files automatically' }).isChecked(),
    ).toBe(true);
    expect(await dialog.getByText('Vendrix Schedule asks before a file is uploaded.').count()).toBe(1);
    await dialog.getByRole('button', { name: 'Close' }).click();
    await dialog.waitFor({ state: 'detached' });
    expect(await focused()).toBe('Settings and about');
  });
});
