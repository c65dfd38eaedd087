// The Gantt view on a real sample plan in headless Chromium: every pointer
// and keyboard action ends in the right edit, sent once, as one undo step.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Locator } from 'playwright-core';
import { darkPixels as countDarkPixels } from '../testing/pixels';
import { cellValue, editCell } from '../testing/tableCells';
import { openViewPage, type ViewPage } from './testing/viewPage';

// joniles__mpxj__sample.xml, Day scale: uids of the rows the tests use.
const SUMMARY = '19'; // "Task Relationships", row 7, holds rows 8..19
const TASK_1A = '9'; // row 8, 2003-01-07 (a Tuesday), one day
const TASK_1B = '10'; // row 9, follows 1A
const TASK_2A = '11'; // row 10
const TASK_2B = '12'; // row 11
const DAY_PX = 40;

let view: ViewPage;
const page = () => view.page;

async function mount(options: Record<string, unknown> = {}) {
  await page().evaluate(
    (o) =>
      window.viewHarness.mount('/samples/joniles__mpxj__sample.xml', {
        scale: 'Day',
        today: '2003-01-08',
        ...o,
      }),
    options,
  );
}
const recorded = () => page().evaluate(() => JSON.parse(JSON.stringify(window.viewHarness.recorded)));
const undoDepth = () => page().evaluate(() => window.viewHarness.undoDepth());
const bar = (uid: string) => page().locator(`.vr-gk-bar[data-id="${uid}"]`);
const row = (uid: string) => page().locator(`.vr-gk-row[data-id="${uid}"]`);

async function center(locator: Locator) {
  const box = (await locator.boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2, box };
}

async function drag(from: { x: number; y: number }, dx: number, dy = 0, steps = 8) {
  await page().mouse.move(from.x, from.y);
  await page().mouse.down();
  for (let i = 1; i <= steps; i += 1)
    await page().mouse.move(from.x + (dx * i) / steps, from.y + (dy * i) / steps);
  await page().mouse.up();
}

/** The single edit sent, after checking it made exactly one undo step. */
async function oneEdit() {
  const { edits } = await recorded();
  expect(edits).toHaveLength(1);
  expect(await undoDepth()).toBe(1);
  return edits[0];
}

beforeAll(async () => {
  view = await openViewPage();
});
afterAll(async () => {
  await view?.close();
});
beforeEach(async () => {
  await mount();
  await page().evaluate(() => window.viewHarness.reset());
});

describe('bars', () => {
  it.each([
    { days: 3, date: '2003-01-10', why: 'a Friday stays' },
    { days: 4, date: '2003-01-13', why: 'a Saturday moves on to Monday' },
    { days: -2, date: '2003-01-03', why: 'a Sunday, moving earlier, goes back to Friday' },
  ])('dragging a bar $days days sets the start ($why)', async ({ days, date }) => {
    const { x, y } = await center(bar(TASK_1A));
    await drag({ x, y }, days * DAY_PX);
    expect(await oneEdit()).toEqual({ type: 'setStart', uid: TASK_1A, date });
  });

  it('the moved bar, its cells and its successor follow the plan, and one undo brings them back', async () => {
    const start = (n: number) => page().getByLabel(`Start of task ${n}`, { exact: true });
    const before = { bar: (await bar(TASK_1B).boundingBox())!.x, start: await cellValue(start(9)) };
    const { x, y } = await center(bar(TASK_1A));
    await drag({ x, y }, 3 * DAY_PX);
    await expect.poll(() => cellValue(start(8))).toBe('2003-01-10');
    // 1B follows 1A finish to start: it moves on to the next working day.
    await expect.poll(() => cellValue(start(9))).toBe('2003-01-13');
    expect((await bar(TASK_1B).boundingBox())!.x).toBe(before.bar + 5 * DAY_PX);
    await page().evaluate(() => window.viewHarness.undo());
    await expect.poll(() => cellValue(start(9))).toBe(before.start);
    expect((await bar(TASK_1B).boundingBox())!.x).toBe(before.bar);
    expect(await page().evaluate(() => window.viewHarness.undoDepth())).toBe(0);
  });

  it('a drag moves only the dragged bar while it is under way', async () => {
    const { x, y } = await center(bar(TASK_1A));
    const other = (await bar(TASK_1B).boundingBox())!;
    await page().mouse.move(x, y);
    await page().mouse.down();
    await page().mouse.move(x + 60, y, { steps: 4 });
    const during = await page().evaluate(() =>
      [...document.querySelectorAll<HTMLElement>('.vr-gk-bar')]
        .filter((b) => b.style.transform)
        .map((b) => b.dataset.id),
    );
    expect(during).toEqual([TASK_1A]);
    expect((await bar(TASK_1B).boundingBox())!.x).toBe(other.x);
    expect((await recorded()).edits).toEqual([]);
    await page().mouse.up();
  });

  it('resizing the finish sets the duration in working days', async () => {
    const { box } = await center(bar(TASK_1A));
    await drag({ x: box.x + box.width - 2, y: box.y + box.height / 2 }, 2 * DAY_PX);
    expect(await oneEdit()).toEqual({ type: 'setDuration', uid: TASK_1A, days: 3 });
  });

  it('resizing the start sends the start and the duration as one step', async () => {
    const { box } = await center(bar(TASK_1A));
    await drag({ x: box.x + 2, y: box.y + box.height / 2 }, -DAY_PX);
    expect(await oneEdit()).toEqual({
      type: 'batch',
      label: 'Change start',
      edits: [
        { type: 'setStart', uid: TASK_1A, date: '2003-01-06' },
        { type: 'setDuration', uid: TASK_1A, days: 2 },
      ],
    });
  });

  it('dragging the progress handle sets the percent complete', async () => {
    const { box } = await center(bar(TASK_1A));
    await bar(TASK_1A).hover();
    const handle = bar(TASK_1A).locator('.vr-gk-progress-handle');
    const h = (await handle.boundingBox())!;
    await drag({ x: h.x + h.width / 2, y: h.y + h.height / 2 }, box.width / 2);
    expect(await oneEdit()).toEqual({ type: 'setPercentComplete', uid: TASK_1A, percent: 50 });
  });

  it('a summary bar does not drag', async () => {
    const { x, y } = await center(bar(SUMMARY));
    await drag({ x, y }, 3 * DAY_PX);
    expect((await recorded()).edits).toEqual([]);
  });
});

describe('links', () => {
  it('drawing from a bar end to another bar start adds a finish-to-start link', async () => {
    await bar(TASK_1A).hover();
    const from = await center(bar(TASK_1A).locator('.vr-gk-linker-end'));
    const target = (await bar(TASK_2A).boundingBox())!;
    await drag(from, target.x + 4 - from.x, target.y + target.height / 2 - from.y);
    expect(await oneEdit()).toEqual({
      type: 'addLink',
      predecessorUid: TASK_1A,
      successorUid: TASK_2A,
      linkType: 'FS',
    });
  });

  it('drawing from a bar to itself sends nothing', async () => {
    await bar(TASK_1A).hover();
    const from = await center(bar(TASK_1A).locator('.vr-gk-linker-end'));
    const self = await center(bar(TASK_1A));
    await drag(from, self.x - from.x, 0);
    expect((await recorded()).edits).toEqual([]);
  });

  it('choosing a link and deleting it removes that link', async () => {
    const link = page().locator(`.vr-gk-link-hit[data-from="${TASK_2A}"][data-to="${TASK_2B}"]`);
    const path = await link.evaluate((p: SVGPathElement) => {
      const at = p.getPointAtLength(p.getTotalLength() / 2);
      const box = p.ownerSVGElement!.getBoundingClientRect();
      return { x: box.x + at.x, y: box.y + at.y };
    });
    await page().mouse.click(path.x, path.y);
    await page().getByTestId('link-delete').click();
    expect(await oneEdit()).toEqual({
      type: 'removeLink',
      predecessorUid: TASK_2A,
      successorUid: TASK_2B,
      linkType: 'FS',
    });
  });
});

describe('links after an edit', () => {
  beforeEach(async () => {
    await mount();
  });

  it('draws again only the links whose bars the edit moved', async () => {
    const changed = await page().evaluate(async (uid) => {
      // The first edit reschedules the sample as read (6b moves with it); the next one is watched.
      await window.viewHarness.editAndPaint({ type: 'setDuration', uid, days: 2 });
      const svg = document.querySelector('svg.vr-gk-links')!;
      const drawn = svg.querySelectorAll('path.vr-gk-link-hit').length;
      const moved = new Set<string>();
      const observer = new MutationObserver((records) => {
        for (const r of records) {
          const path = r.target as SVGPathElement;
          if (path.matches('.vr-gk-link-hit')) moved.add(`${path.dataset.from}>${path.dataset.to}`);
        }
      });
      observer.observe(svg, { subtree: true, attributes: true, attributeFilter: ['d'] });
      // A day longer, 2A pushes 2B: only the link between them moves.
      await window.viewHarness.editAndPaint({ type: 'setDuration', uid, days: 3 });
      observer.disconnect();
      return { drawn, moved: [...moved] };
    }, TASK_2A);
    expect(changed.moved).toEqual([`${TASK_2A}>${TASK_2B}`]);
    expect(changed.drawn).toBeGreaterThan(3);
  });
});

describe('rows', () => {
  it.each([
    { place: 0.1, mode: 'before' },
    { place: 0.9, mode: 'after' },
    { place: 0.5, mode: 'child' },
  ])('dropping a row at $place of another moves it $mode', async ({ place, mode }) => {
    const grip = await center(row(TASK_2B).locator('[data-column="rowNumber"]'));
    const target = (await row(TASK_1A).boundingBox())!;
    await drag(grip, 0, target.y + target.height * place - grip.y);
    expect(await oneEdit()).toEqual({ type: 'move', uid: TASK_2B, targetUid: TASK_1A, mode });
  });

  it('a sorted table refuses to move rows and says why', async () => {
    await page().getByRole('button', { name: 'Sort by Task name' }).click();
    const grip = await center(row(TASK_2B).locator('[data-column="rowNumber"]'));
    const target = (await row(TASK_1A).boundingBox())!;
    await drag(grip, 0, target.y - grip.y);
    const r = await recorded();
    expect(r.edits).toEqual([]);
    expect(r.notices).toEqual(['Clear the sort to move rows by dragging.']);
  });

  it('every summary shows its whole toggle inside its name cell, at the top level too', async () => {
    const overhangs = await page().evaluate(() =>
      [...document.querySelectorAll('.vr-gk-toggle')].map((toggle) => {
        const cell = toggle.closest('[role="gridcell"]')!.getBoundingClientRect();
        return Math.max(0, cell.left - toggle.getBoundingClientRect().left);
      }),
    );
    expect(overhangs.length).toBeGreaterThan(1);
    expect(overhangs.filter((px) => px > 0)).toEqual([]);
  });

  it('collapsing and expanding a summary hides and shows its rows', async () => {
    const toggle = row(SUMMARY).getByRole('button', { name: 'Collapse' });
    await toggle.click();
    await expect.poll(() => row(TASK_1A).count()).toBe(0);
    expect(await row(SUMMARY).getAttribute('aria-expanded')).toBe('false');
    await row(SUMMARY).getByRole('button', { name: 'Expand' }).click();
    await expect.poll(() => row(TASK_1A).count()).toBe(1);
    expect(await row(SUMMARY).getAttribute('aria-expanded')).toBe('true');
    expect((await recorded()).edits).toEqual([]);
  });
});

describe('selection', () => {
  const selected = () =>
    page().evaluate(() =>
      [...document.querySelectorAll('.vr-gk-row[aria-selected="true"]')].map(
        (r) => (r as HTMLElement).dataset.id,
      ),
    );

  it('Ctrl toggles rows and bars in and out, Shift extends a range from the row clicked', async () => {
    await row(TASK_1A).locator('[data-column="rowNumber"]').click();
    await row(TASK_2A)
      .locator('[data-column="rowNumber"]')
      .click({ modifiers: ['Control'] });
    await expect.poll(selected).toEqual([TASK_1A, TASK_2A]);
    await row(TASK_1A)
      .locator('[data-column="rowNumber"]')
      .click({ modifiers: ['Control'] });
    await expect.poll(selected).toEqual([TASK_2A]);
    await row(TASK_1B).locator('[data-column="rowNumber"]').click();
    await row(TASK_2B)
      .locator('[data-column="rowNumber"]')
      .click({ modifiers: ['Shift'] });
    await expect.poll(selected).toEqual([TASK_1B, TASK_2A, TASK_2B]);
    await bar(TASK_1A).click({ modifiers: ['Control'] });
    await expect.poll(selected).toEqual([TASK_1A, TASK_1B, TASK_2A, TASK_2B]);
  });

  it('Shift+Down three times from one row selects four; Shift+Up shrinks it', async () => {
    await row(TASK_1A).locator('[data-column="rowNumber"]').click();
    await page().getByTestId('schedule-gantt').focus();
    for (let i = 0; i < 3; i += 1) await page().keyboard.press('Shift+ArrowDown');
    await expect.poll(selected).toEqual([TASK_1A, TASK_1B, TASK_2A, TASK_2B]);
    await page().keyboard.press('Shift+ArrowUp');
    await expect.poll(selected).toEqual([TASK_1A, TASK_1B, TASK_2A]);
  });
});

describe('cells', () => {
  const name = (n: number) => page().getByLabel(`Name of task ${n}`, { exact: true });

  it('Enter commits a name and moves down the same column', async () => {
    await editCell(name(8));
    await name(8).fill('Pour the slab');
    await page().keyboard.press('Enter');
    expect(await oneEdit()).toEqual({ type: 'rename', uid: TASK_1A, name: 'Pour the slab' });
    await expect
      .poll(() => page().evaluate(() => document.activeElement?.getAttribute('aria-label')))
      .toBe('Name of task 9');
  });

  // Row 7 is the summary "Task Relationships": its duration cell is read-only.
  it.each([
    { key: 'Enter', from: 6, uid: '8', to: 8 },
    { key: 'Shift+Enter', from: 8, uid: TASK_1A, to: 6 },
  ])(
    '$key past a summary in a scrolled view commits at once and lands on task $to',
    async ({ key, from, uid, to }) => {
      await view.page.setViewportSize({ width: 1400, height: 360 });
      try {
        await mount();
        const scroller = page().locator('.vr-gk-scroll');
        await scroller.evaluate((el) => (el.scrollTop = 38));
        const field = page().getByLabel(`Duration in days of task ${from}`, { exact: true });
        await editCell(field);
        await field.fill('6');
        expect(
          await scroller.evaluate(
            (el) => el.scrollTop > 0 && el.scrollTop < el.scrollHeight - el.clientHeight,
          ),
        ).toBe(true);
        await page().keyboard.press(key);
        expect(await oneEdit()).toEqual({ type: 'setDuration', uid, days: 6 });
        await expect
          .poll(() => page().evaluate(() => document.activeElement?.getAttribute('aria-label')))
          .toBe(`Duration in days of task ${to}`);
      } finally {
        await view.page.setViewportSize({ width: 1400, height: 900 });
      }
    },
  );

  it('a committed name shows until the plan answers, and an undo brings the old one back', async () => {
    await editCell(name(8));
    await name(8).fill('Pour the slab');
    await page().keyboard.press('Enter');
    await expect.poll(() => cellValue(name(8))).toBe('Pour the slab');
    await page().evaluate(() => window.viewHarness.undo());
    await expect.poll(() => cellValue(name(8))).toBe('Related Task 1a');
  });

  it('Escape puts the old value back and sends nothing', async () => {
    await editCell(name(8));
    await name(8).fill('Not this');
    await page().keyboard.press('Escape');
    expect(await cellValue(name(8))).toBe('Related Task 1a');
    expect((await recorded()).edits).toEqual([]);
  });

  it('Tab commits as the field loses focus; arrows move without editing', async () => {
    await name(9).click();
    await page().keyboard.press('ArrowUp');
    expect(await page().evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe(
      'Name of task 8',
    );
    await editCell(page().getByLabel('Duration in days of task 8'));
    await page().getByLabel('Duration in days of task 8').fill('4');
    await page().keyboard.press('Tab');
    expect(await oneEdit()).toEqual({ type: 'setDuration', uid: TASK_1A, days: 4 });
  });

  it.each([
    {
      label: 'Duration in days of task 8',
      text: '-1',
      note: 'A duration is a number of working days, 0 or more.',
    },
    { label: 'Percent complete of task 8', text: '101', note: 'Percent complete is a number from 0 to 100.' },
    { label: 'Name of task 8', text: '   ', note: 'A task needs a name.' },
    {
      label: 'Predecessors of task 9',
      text: '8XY',
      note: '"8XY" is not a predecessor. Use the row number, an optional type (FS, SS, FF, SF) and an optional lag, like 3FS+2d.',
    },
  ])('$label refuses "$text"', async ({ label, text, note }) => {
    const field = page().getByLabel(label, { exact: true });
    const before = await cellValue(field);
    await editCell(field);
    await field.fill(text);
    await page().keyboard.press('Enter');
    const r = await recorded();
    expect(r.edits).toEqual([]);
    expect(r.notices).toEqual([note]);
    expect(await cellValue(field)).toBe(before);
  });

  it('a date typed digit by digit commits once, on Enter, and only the whole date', async () => {
    const start = page().getByLabel('Start of task 8', { exact: true });
    await editCell(start);
    await page().keyboard.press('ArrowLeft');
    await page().keyboard.press('ArrowLeft');
    // Month, day, year, one digit at a time: "01" passes by on the way to "15".
    await page().keyboard.type('01', { delay: 20 });
    await page().keyboard.type('15', { delay: 20 });
    await page().keyboard.type('2003', { delay: 20 });
    expect((await recorded()).edits).toEqual([]);
    await page().keyboard.press('Enter');
    expect(await oneEdit()).toEqual({ type: 'setStart', uid: TASK_1A, date: '2003-01-15' });
  });

  it('the calendar popover picks a date with the keys: Alt+Down, Page Down, Enter', async () => {
    const start = page().getByLabel('Start of task 8', { exact: true });
    await start.focus();
    await page().keyboard.press('Alt+ArrowDown');
    await expect.poll(() => page().getByTestId('date-popover').count()).toBe(1);
    await page().keyboard.press('PageDown');
    await page().keyboard.press('ArrowRight');
    await page().keyboard.press('Enter');
    expect(await oneEdit()).toEqual({ type: 'setStart', uid: TASK_1A, date: '2003-02-08' });
    expect(await page().getByTestId('date-popover').count()).toBe(0);
  });

  it('the resources list filters on the last name typed, picks with Enter and offers to create', async () => {
    const field = page().getByRole('combobox', { name: 'Resources of task 8' });
    await field.click();
    await page().keyboard.type('sec');
    const options = page().getByTestId('resource-picker').getByRole('option');
    await expect.poll(() => options.allTextContents()).toEqual(['Second Resource', '+Create “sec”']);
    await page().keyboard.press('Enter');
    expect(await oneEdit()).toEqual({ type: 'setTaskResources', uid: TASK_1A, names: ['Second Resource'] });
    await expect.poll(() => field.inputValue()).toBe('Second Resource');
  });

  it("a predecessors text becomes the task's links", async () => {
    const field = page().getByLabel('Predecessors of task 9', { exact: true });
    await editCell(field);
    await field.fill('8, 10SS+2d');
    await page().keyboard.press('Enter');
    expect(await oneEdit()).toEqual({
      type: 'setPredecessors',
      uid: TASK_1B,
      links: [
        { predecessorUid: TASK_1A, type: 'FS', lagMinutes: 0, lagDays: 0 },
        { predecessorUid: TASK_2A, type: 'SS', lagMinutes: 960, lagDays: 2 },
      ],
    });
  });
});

describe('cells at rest', () => {
  const cell = (label: string) => page().getByLabel(label, { exact: true });
  const focusedCell = () =>
    page().evaluate(() => {
      const el = document.activeElement as HTMLElement | null;
      return {
        label: el?.getAttribute('aria-label'),
        atRest: !!el?.hasAttribute('data-cell'),
        tag: el?.tagName,
      };
    });

  it('hold no field in any row until an edit starts', async () => {
    const fields = () => page().locator('[role="row"] input, [role="row"] select').count();
    expect(await page().locator('[role="row"] [data-cell]').count()).toBeGreaterThan(50);
    expect(await fields()).toBe(0);
    await editCell(cell('Start of task 8'));
    expect(await fields()).toBe(1);
  });

  it.each([
    { start: 'a typed character', focused: true, act: (c: Locator) => c.press('P'), value: 'P' },
    { start: 'F2', focused: true, act: (c: Locator) => c.press('F2'), value: 'Related Task 1a' },
    { start: 'Enter', focused: true, act: (c: Locator) => c.press('Enter'), value: 'Related Task 1a' },
    { start: 'a double-click', focused: false, act: (c: Locator) => c.dblclick(), value: 'Related Task 1a' },
    {
      start: 'a click on the focused cell',
      focused: true,
      act: (c: Locator) => c.click(),
      value: 'Related Task 1a',
    },
  ])(
    '$start starts the edit of a name cell, its field holding the focus',
    async ({ focused, act, value }) => {
      const name = cell('Name of task 8');
      if (focused) await name.focus();
      await act(name);
      await expect.poll(focusedCell).toEqual({ label: 'Name of task 8', atRest: false, tag: 'INPUT' });
      expect(await name.inputValue()).toBe(value);
      await page().keyboard.press('Escape');
      const r = await recorded();
      expect(r.edits).toEqual([]);
      expect(r.details).toEqual([]);
    },
  );

  it('a single click on a cell without the focus only gives it the focus', async () => {
    await cell('Name of task 8').click();
    expect(await focusedCell()).toEqual({ label: 'Name of task 8', atRest: true, tag: 'SPAN' });
  });

  it.each([
    { label: 'Name of task 8', typed: 'Pour', edit: { type: 'rename', uid: TASK_1A, name: 'Pour' } },
    { label: 'Duration in days of task 8', typed: '7', edit: { type: 'setDuration', uid: TASK_1A, days: 7 } },
    {
      label: 'Start of task 8',
      typed: '01152003',
      edit: { type: 'setStart', uid: TASK_1A, date: '2003-01-15' },
    },
  ])('typing on "$label" at rest starts with the first character typed', async ({ label, typed, edit }) => {
    await cell(label).focus();
    await page().keyboard.type(typed, { delay: 20 });
    await page().keyboard.press('Enter');
    expect(await oneEdit()).toEqual(edit);
  });

  // A typed name opens the resources list: the first Escape closes it, the next leaves the field.
  it.each([
    { label: 'Name of task 8', escapes: 1 },
    { label: 'Duration in days of task 8', escapes: 1 },
    { label: 'Start of task 8', escapes: 1 },
    { label: 'Resources of task 8', escapes: 2 },
  ])(
    'Escape leaves the field of "$label" unchanged and gives the focus back to the cell',
    async ({ label, escapes }) => {
      const before = await cellValue(cell(label));
      await editCell(cell(label));
      await page().keyboard.type('5');
      for (let i = 0; i < escapes; i += 1) await page().keyboard.press('Escape');
      await expect.poll(focusedCell).toEqual({ label, atRest: true, tag: 'SPAN' });
      expect(await cellValue(cell(label))).toBe(before);
      expect((await recorded()).edits).toEqual([]);
    },
  );

  it('the arrows move between cells at rest without editing', async () => {
    await cell('Duration in days of task 8').focus();
    await page().keyboard.press('ArrowDown');
    expect(await focusedCell()).toEqual({ label: 'Duration in days of task 9', atRest: true, tag: 'SPAN' });
    await page().keyboard.press('ArrowRight');
    expect(await focusedCell()).toEqual({ label: 'Start of task 9', atRest: true, tag: 'SPAN' });
    await page().keyboard.press('ArrowLeft');
    await page().keyboard.press('ArrowLeft');
    expect(await focusedCell()).toEqual({ label: 'Name of task 9', atRest: true, tag: 'SPAN' });
    expect((await recorded()).edits).toEqual([]);
  });

  it('a date cell at rest reads as its field does, and its chooser opens the calendar', async () => {
    const start = cell('Start of task 8');
    expect(await start.textContent()).toBe('01/07/2003');
    const box = (await start.boundingBox())!;
    await page().mouse.click(box.x + box.width - 10, box.y + box.height / 2);
    await expect.poll(() => page().getByTestId('date-popover').count()).toBe(1);
    await page().getByTestId('date-popover').getByRole('button', { name: '2003-01-09' }).click();
    expect(await oneEdit()).toEqual({ type: 'setStart', uid: TASK_1A, date: '2003-01-09' });
  });
});

describe('date cells', () => {
  // Row 3 of a plan whose tasks leave their Date8 field (cf:188743952) empty.
  const field = (column: string) =>
    page().locator(`.vr-gk-row[data-id="4"] [data-column="${column}"] .vr-cell-date`);
  // The field's dark pixels, less its right end where the calendar button sits
  // and its border, where the focus ring of a cell at rest is drawn.
  const darkPixels = (column: string) => countDarkPixels(page(), field(column), 28, 1);

  it('an empty date field shows no date until it is typed in; a date shows', async () => {
    await page().evaluate(() =>
      window.viewHarness.mount('/samples/claur__ProjectLibre__New Product.xml', { displayMode: 'grid' }),
    );
    const empty = 'cf:188743952';
    expect(await cellValue(field(empty))).toBe('');
    expect(await darkPixels(empty)).toBe(0);
    expect(await cellValue(field('startLabel'))).toBe('2001-01-01');
    expect(await darkPixels('startLabel')).toBeGreaterThan(20);
    // Typing into it shows its parts; leaving it with Escape shows nothing again.
    await editCell(field(empty));
    expect(await darkPixels(empty)).toBeGreaterThan(20);
    await page().keyboard.press('Escape');
    expect(await darkPixels(empty)).toBe(0);
    expect((await recorded()).edits).toEqual([]);
  });
});

describe('check box cells', () => {
  // Row 3 of a plan with flag fields; its Flag4 (cf:188743755) is not set.
  const flag = () => page().locator('.vr-gk-row[data-id="4"] [data-column="cf:188743755"] [aria-label]');
  const focusedTag = () =>
    page().evaluate(
      () => `${document.activeElement?.tagName} ${document.activeElement?.getAttribute('role')}`,
    );

  it('a click or Space turns one over at rest; Enter makes its field and Escape gives the focus back', async () => {
    await page().evaluate(() =>
      window.viewHarness.mount('/samples/claur__ProjectLibre__New Product.xml', { displayMode: 'grid' }),
    );
    await page().evaluate(() => window.viewHarness.reset());
    expect(await flag().getAttribute('aria-checked')).toBe('false');
    await flag().click();
    await expect.poll(() => flag().getAttribute('aria-checked')).toBe('true');
    await page().keyboard.press(' ');
    await expect.poll(() => flag().getAttribute('aria-checked')).toBe('false');
    const { edits } = await recorded();
    expect(edits.map((e: { type: string; value: string }) => [e.type, e.value])).toEqual([
      ['setCustomValue', 'Yes'],
      ['setCustomValue', 'No'],
    ]);
    await page().keyboard.press('Enter');
    await expect.poll(focusedTag).toBe('INPUT null');
    expect(await flag().evaluate((el) => (el as HTMLInputElement).type)).toBe('checkbox');
    await page().keyboard.press('Escape');
    await expect.poll(focusedTag).toBe('SPAN checkbox');
    expect((await recorded()).edits).toHaveLength(2);
  });
});

describe('columns', () => {
  const headers = () =>
    page().evaluate(() =>
      [...document.querySelectorAll('[role="columnheader"]')].map((h) => (h as HTMLElement).dataset.column),
    );

  it('hides and reorders columns as the column state says', async () => {
    await page().evaluate(() => window.viewHarness.setHiddenColumns(['preds', 'constraint']));
    await expect.poll(headers).not.toContain('preds');
    await page().evaluate(() => window.viewHarness.setColumnOrder(['text', 'rowNumber']));
    await expect.poll(async () => (await headers()).slice(0, 3)).toEqual(['text', 'rowNumber', 'dur']);
    await page().evaluate(() => window.viewHarness.setHiddenColumns(['text']));
    await expect.poll(headers).toContain('text');
  });

  it('dragging a column edge reports the new width', async () => {
    const handle = await center(page().locator('[data-resize-for="preds"]'));
    await drag(handle, 40);
    const { widths } = await recorded();
    expect(widths).toHaveLength(1);
    expect(widths[0].preds).toBe(156);
    const cell = (await page().locator('[role="columnheader"][data-column="preds"]').boundingBox())!;
    expect(Math.round(cell.width)).toBe(156);
  });
});

describe('filters', () => {
  const shownRows = () =>
    page().evaluate(() =>
      [...document.querySelectorAll('.vr-gk-row')].map((r) => (r as HTMLElement).dataset.id),
    );

  it('a column filter keeps matching rows with their summaries', async () => {
    await page().getByRole('button', { name: 'Filter Task name' }).click();
    await page().getByLabel('Task name contains').fill('2b');
    await expect.poll(shownRows).toEqual([SUMMARY, TASK_2B]);
    await page().keyboard.press('Escape');
    await expect.poll(() => page().getByTestId('column-filter').count()).toBe(0);
  });

  it('a number filter with only a lower bound keeps rows at or above it', async () => {
    await page().getByRole('button', { name: 'Filter Days' }).click();
    await page().getByLabel('Days at least').fill('2');
    // Summaries count too: Task Relationships spans three days.
    await expect.poll(shownRows).toEqual(['1', '2', '6', SUMMARY]);
  });

  it('the task filter narrows to one phase', async () => {
    await page().getByRole('button', { name: 'Filter', exact: true }).click();
    await page().getByRole('combobox', { name: 'Phase' }).selectOption(SUMMARY);
    await expect.poll(async () => (await shownRows())[0]).toBe(SUMMARY);
    expect(await shownRows()).not.toContain('1');
  });
});

describe('view', () => {
  const focused = () => page().evaluate(() => document.activeElement?.getAttribute('aria-label') ?? null);

  it('Down and Up on the view move the one selected row and put the caret in its name', async () => {
    await row(TASK_1A).locator('[data-column="rowNumber"]').click();
    await page().getByTestId('schedule-gantt').focus();
    await page().keyboard.press('ArrowDown');
    await expect.poll(focused).toBe('Name of task 9');
    await page().getByTestId('schedule-gantt').focus();
    await page().keyboard.press('ArrowUp');
    await expect.poll(focused).toBe('Name of task 8');
    expect((await recorded()).edits).toEqual([]);
  });

  it('a row holding the focus stays in the page when scrolled away, and commits when left', async () => {
    await view.page.setViewportSize({ width: 1400, height: 300 });
    try {
      await mount();
      await editCell(page().getByLabel('Name of task 1', { exact: true }));
      await page().getByLabel('Name of task 1', { exact: true }).fill('Kick-off');
      await page()
        .locator('.vr-gk-scroll')
        .evaluate((el) => (el.scrollTop = el.scrollHeight));
      await page().waitForTimeout(100);
      expect(await row('1').count()).toBe(1);
      await page().getByTestId('schedule-gantt').focus();
      expect(await oneEdit()).toEqual({ type: 'rename', uid: '1', name: 'Kick-off' });
      await page().waitForTimeout(100);
      expect(await row('1').count()).toBe(0);
    } finally {
      await view.page.setViewportSize({ width: 1400, height: 900 });
    }
  });

  it('a double-click opens the details and the chart menu runs a row command', async () => {
    await bar(TASK_1A).dblclick();
    await bar(TASK_2A).click({ button: 'right' });
    await page().getByRole('menuitem', { name: 'Indent' }).click();
    const r = await recorded();
    expect(r.details).toEqual([TASK_1A]);
    expect(r.commands).toEqual([{ command: 'indent', uid: TASK_2A }]);
    expect(await oneEdit()).toEqual({ type: 'indent', uid: TASK_2A });
  });

  it('the Today line stands on its day', async () => {
    const today = (await page().getByTestId('marker-today').boundingBox())!;
    const start = (await bar(TASK_1B).boundingBox())!; // 1B starts on 2003-01-08, the fixed today
    expect(Math.abs(today.x - start.x)).toBeLessThanOrEqual(1);
  });

  it("the Today label moves before its line rather than cover the next month's name", async () => {
    for (const [today, side] of [
      ['2003-01-21', 'after'],
      ['2003-01-29', 'before'],
    ] as const) {
      await mount({ scale: 'Week', today });
      const label = (await page().getByTestId('marker-label-today').boundingBox())!;
      const line = (await page().getByTestId('marker-today').boundingBox())!;
      const month = (await page()
        .locator('.vr-gk-scale-cell span', { hasText: 'February 2003' })
        .boundingBox())!;
      expect(label.x + label.width <= month.x).toBe(true);
      expect(label.x + label.width / 2 < line.x ? 'before' : 'after').toBe(side);
    }
  });

  it('dragging the chart background pans it, a plain click does not', async () => {
    const scroller = page().locator('.vr-gk-scroll');
    await scroller.evaluate((el) => (el.scrollLeft = 400));
    const grid = (await page().getByRole('treegrid').boundingBox())!;
    const emptyRow = (await row(TASK_2B).boundingBox())!;
    // On the chart, right of the table, where that row has no bar.
    const spot = { x: grid.x + grid.width + 300, y: emptyRow.y + emptyRow.height / 2 };
    await page().mouse.click(spot.x, spot.y);
    expect(await scroller.evaluate((el) => el.scrollLeft)).toBe(400);
    await drag(spot, 120);
    expect(await scroller.evaluate((el) => el.scrollLeft)).toBe(280);
  });

  it('the task sheet shows the table alone', async () => {
    await mount({ displayMode: 'grid' });
    expect(await page().locator('.vr-gk-chart').count()).toBe(0);
    expect(await page().getByRole('treegrid').count()).toBe(1);
    expect(await page().getByTestId('schedule-gantt').getAttribute('data-display')).toBe('grid');
  });

  it('a task typed into the Add a task row is inserted at the end', async () => {
    const add = page().getByLabel('Add a task', { exact: true });
    await add.fill('Hand over');
    await page().keyboard.press('Enter');
    expect(await oneEdit()).toEqual({ type: 'insert', anchorUid: null, mode: 'after', name: 'Hand over' });
    expect(await add.inputValue()).toBe('');
  });
});
