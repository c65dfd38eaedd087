// The View menu's Task path and Baseline on the built editor screen in headless Chromium,
// over the real core: a selected task rings the tasks around it by their roles, the rings
// go with the flag, rows that mount on a scroll ask for theirs, and the baseline bars,
// drift badges and tooltip sentences show only while the baseline does.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { planXml, type FixtureTask } from '../../core/testing/planXml';
import { launchSchedulePage, RawAnswer, type SchedulePage } from '../../testing/schedulePage';

const SAMPLES =
  process.env.VENDRIX_SAMPLES_DIR ?? join(__dirname, '..', '..', '..', '..', 'shared', 'samples', 'mspdi');
// Nine tasks with baselines. "Soil test approval" (4) comes before "Perform Soil test" (3),
// which comes before "Identify Site location" (2); "Develop floor plan" (6) before "List
// materials" (7). Every one of these tasks is half done, and a started task keeps its dates:
// no link drives it, so the roles here are the plain ones. The chain below has the driving ones.
const SITE = readFileSync(
  join(
    SAMPLES,
    'SyncfusionExamples__import-and-export-microsoft-project-xml-file-in-syncfusion-gantt__Gantt.xml',
  ),
);

/** The n-th working day (Monday to Friday) from Monday 2024-03-04, as YYYY-MM-DD. */
function workingDay(n: number): string {
  const day = new Date(Date.UTC(2024, 2, 4));
  for (let left = n; left > 0;) {
    day.setUTCDate(day.getUTCDate() + 1);
    if (day.getUTCDay() !== 0 && day.getUTCDay() !== 6) left -= 1;
  }
  return day.toISOString().slice(0, 10);
}

// A chain of one-day tasks, each starting the working day after the one before: every step
// drives the next, so every step before the last is a driving predecessor of the last.
const CHAIN_STEPS = 150;
const chainTasks: FixtureTask[] = Array.from({ length: CHAIN_STEPS }, (_, i) => ({
  uid: String(i + 1),
  name: `Step ${i + 1}`,
  start: workingDay(i),
  finish: workingDay(i),
  links: i === 0 ? [] : [{ from: String(i) }],
}));
const CHAIN = new TextEncoder().encode(planXml({ name: 'Chain', tasks: chainTasks }));

const RINGS = {
  drivingPredecessor: { color: 'rgb(194, 65, 12)', width: 3 },
  predecessor: { color: 'rgb(251, 146, 60)', width: 2 },
  drivenSuccessor: { color: 'rgb(109, 40, 217)', width: 3 },
  successor: { color: 'rgb(167, 139, 250)', width: 2 },
} as const;

let app: SchedulePage;
const page = () => app.page;

beforeAll(async () => {
  app = await launchSchedulePage({ open: false });
  await page().setViewportSize({ width: 1400, height: 820 });
  app.shell.answer('recovery_probe', null).answer('recent_add', null);
});
afterAll(async () => {
  await app?.close();
});

async function open(bytes: Uint8Array, name: string) {
  app.shell.answer('read_schedule_file', new RawAnswer(bytes));
  await page().goto(`${app.origin}/index.html`);
  await page().getByTestId('home-screen').waitFor();
  await app.emit('schedule:open-file', { path: `/plans/${name}`, name });
  await page().locator('.vr-gk-row').first().waitFor();
}

const viewMenuEntry = async (name: string) => {
  await page().getByRole('menubar').getByRole('menuitem', { name: 'View' }).click();
  return page().getByRole('menuitemcheckbox', { name });
};
async function toggle(name: string) {
  await (await viewMenuEntry(name)).click();
  await page().keyboard.press('Escape');
}
const select = (uid: string) =>
  page().locator(`.vr-gk-row[data-id="${uid}"] [data-column="rowNumber"]`).click();

/** The ringed bars in the page: role, and the ring's colour and width as drawn. */
function rings(): Promise<Record<string, { role: string; color: string; width: number }>> {
  return page().evaluate(() => {
    const out: Record<string, { role: string; color: string; width: number }> = {};
    for (const element of document.querySelectorAll<HTMLElement>('.vr-gk-bar [data-path]')) {
      const id = element.closest<HTMLElement>('.vr-gk-bar')!.dataset.id!;
      // "rgb(r, g, b) 0px 0px 0px 3px": a shadow without offset or blur, spread by the width.
      const shadow = getComputedStyle(element).boxShadow;
      const match = /^(rgb\([^)]*\)) 0px 0px 0px (\d+)px$/.exec(shadow);
      out[id] = {
        role: element.dataset.path!,
        color: match?.[1] ?? shadow,
        width: match ? Number(match[2]) : -1,
      };
    }
    return out;
  });
}
const drawn = (roles: Record<string, keyof typeof RINGS>) =>
  Object.fromEntries(Object.entries(roles).map(([id, role]) => [id, { role, ...RINGS[role] }]));

describe('the task path', () => {
  it('is offered, unchecked, and rings nothing until a task is selected with it on', async () => {
    await open(SITE, 'Site.xml');
    const entry = await viewMenuEntry('Task path');
    expect(await entry.getAttribute('aria-disabled')).toBeNull();
    expect(await entry.getAttribute('aria-checked')).toBe('false');
    expect(await entry.getAttribute('title')).toBe('Select a task to ring what drives it and what it drives');
    await page().keyboard.press('Escape');
    await select('3');
    expect(await rings()).toEqual({});

    await toggle('Task path');
    expect(await (await viewMenuEntry('Task path')).getAttribute('aria-checked')).toBe('true');
    await page().keyboard.press('Escape');
    await expect.poll(rings).toEqual(drawn({ '4': 'predecessor', '2': 'successor' }));
    // The legend names the four rings while the path shows.
    const legend = page().getByTestId('legend');
    for (const label of ['Driving predecessor', 'Predecessor', 'Driven successor', 'Successor'])
      expect(await legend.textContent()).toContain(label);
    // The plan opens at the Day scale, which shows its calendar's days off.
    expect(await legend.textContent()).toMatch(/Non-working day$/);
  });

  type Roles = Record<string, keyof typeof RINGS>;
  it.each<{ select: string; roles: Roles }>([
    { select: '2', roles: { '3': 'predecessor', '4': 'predecessor' } },
    { select: '4', roles: { '3': 'successor', '2': 'successor' } },
    { select: '6', roles: { '7': 'successor' } },
    // A summary has no drive of its own: nothing is ringed.
    { select: '1', roles: {} },
  ])('selecting task $select rings $roles', async ({ select: uid, roles }) => {
    await open(SITE, 'Site.xml');
    await toggle('Task path');
    await select(uid);
    await expect.poll(rings).toEqual(drawn(roles));
  });

  it('follows the selection and goes when the flag is turned off', async () => {
    await open(SITE, 'Site.xml');
    await toggle('Task path');
    await select('3');
    await expect.poll(rings).toEqual(drawn({ '4': 'predecessor', '2': 'successor' }));
    await select('2');
    await expect.poll(rings).toEqual(drawn({ '3': 'predecessor', '4': 'predecessor' }));
    await toggle('Task path');
    await expect.poll(rings).toEqual({});
    expect(await page().getByTestId('legend').textContent()).not.toContain('Driving predecessor');
  });

  it('rings the rows that mount as the chart scrolls to them', async () => {
    await open(CHAIN, 'Chain.xml');
    await toggle('Task path');
    // The last step, at the end of the rows.
    const scroller = page().locator('.vr-gk-scroll');
    await scroller.evaluate((element) => (element.scrollTop = element.scrollHeight));
    const last = String(CHAIN_STEPS);
    await select(last);
    await expect.poll(async () => Object.keys(await rings()).length).toBeGreaterThan(5);
    const atEnd = await rings();
    // Only the rows in the page are drawn, and every one before the last is ringed.
    expect(atEnd['1']).toBeUndefined();
    expect(Object.values(atEnd).every((ring) => ring.role === 'drivingPredecessor')).toBe(true);
    await scroller.evaluate((element) => (element.scrollTop = 0));
    await expect.poll(async () => (await rings())['1']).toEqual(drawn({ '1': 'drivingPredecessor' })['1']);
    const atTop = await rings();
    expect(atTop[last]).toBeUndefined();
    expect(Object.keys(atTop).length).toBeGreaterThan(5);
  });
});

describe('the baseline', () => {
  const baselineBars = () => page().getByTestId('baseline-bar');

  it('draws a thin bar under each baselined task only while the flag is on', async () => {
    await open(SITE, 'Site.xml');
    expect(await baselineBars().count()).toBe(0);
    const entry = await viewMenuEntry('Baseline');
    expect(await entry.getAttribute('aria-disabled')).toBeNull();
    expect(await entry.getAttribute('aria-checked')).toBe('false');
    await page().keyboard.press('Escape');

    await toggle('Baseline');
    // Six tasks carry a baseline in this file.
    await expect.poll(() => baselineBars().count()).toBe(6);
    const place = await page()
      .locator('.vr-gk-bar[data-id="2"]')
      .evaluate((bar) => {
        const line = bar.querySelector<HTMLElement>('[data-testid="baseline-bar"]')!.getBoundingClientRect();
        const box = bar.getBoundingClientRect();
        const row = bar.closest<HTMLElement>('.vr-gk-crow')!.getBoundingClientRect();
        return { lineTop: line.top, lineBottom: line.bottom, barBottom: box.bottom, rowBottom: row.bottom };
      });
    // Under the bar and inside its row.
    expect(place.lineTop).toBeGreaterThan(place.barBottom);
    expect(place.lineBottom).toBeLessThanOrEqual(place.rowBottom);
    expect(await page().getByTestId('marker-baseline-finish').count()).toBe(1);

    await toggle('Baseline');
    await expect.poll(() => baselineBars().count()).toBe(0);
    expect(await page().getByTestId('marker-baseline-finish').count()).toBe(0);
  });

  it('places the baseline bar by its own days, and shows the drift badge and the tooltip sentence', async () => {
    await open(SITE, 'Site.xml');
    await toggle('Baseline');
    // "Identify Site location" (2) starts 2019-04-08; its baseline ran 2019-04-02 to 2019-04-06.
    const spans = await page()
      .locator('.vr-gk-bar[data-id="2"]')
      .evaluate((bar) => {
        const line = bar.querySelector<HTMLElement>('[data-testid="baseline-bar"]')!.getBoundingClientRect();
        const box = bar.getBoundingClientRect();
        return { lineLeft: line.left, lineWidth: line.width, barLeft: box.left, barWidth: box.width };
      });
    // One day at this scale is the bar's own width (a one-day task).
    const day = spans.barWidth;
    expect(spans.lineLeft - spans.barLeft).toBeCloseTo(-6 * day, 0);
    expect(spans.lineWidth).toBeCloseTo(5 * day, 0);
    expect(await page().locator('.vr-gk-bar[data-id="2"] .vr-bar-drift').textContent()).toBe('+4d');

    await page().locator('.vr-gk-bar[data-id="2"]').hover();
    const tip = page().getByTestId('bar-tip');
    await tip.waitFor();
    expect(await tip.textContent()).toContain('Baseline start');
    // Near the window's right edge the tooltip moves back inside it.
    const box = (await tip.boundingBox())!;
    expect(box.x + box.width).toBeLessThanOrEqual(page().viewportSize()!.width);
    expect(await tip.locator('.vr-tip-baseline').textContent()).toMatch(
      /^Against its baseline: starts 4 days late/,
    );
  });
});
