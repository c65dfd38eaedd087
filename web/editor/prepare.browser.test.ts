// The views' preparation at boot, in headless Chromium: it draws a small plan
// of its own once, hidden from sight, the pointer and assistive technology,
// and leaves nothing of it behind, in the page or in the core.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openViewPage, type ViewPage } from './testing/viewPage';

// Notes each row drawn during the boot, whether the view it lies in could be
// seen, and any error the page meets.
const WATCH = `
window.bootErrors = [];
addEventListener('error', (e) => window.bootErrors.push(e.message));
addEventListener('unhandledrejection', (e) => window.bootErrors.push(String(e.reason)));
window.bootRows = [];
const seen = new Set();
new MutationObserver((changes) => {
  for (const change of changes)
    for (const node of change.addedNodes) {
      if (!(node instanceof Element)) continue;
      for (const row of node.querySelectorAll('[role="row"][data-id]')) {
        if (seen.has(row)) continue;
        seen.add(row);
        const host = row.closest('[aria-hidden="true"].vr-app');
        const look = host && getComputedStyle(host);
        window.bootRows.push({
          id: row.dataset.id,
          hidden: !!look && look.visibility === 'hidden' && look.pointerEvents === 'none',
        });
      }
    }
}).observe(document, { childList: true, subtree: true });
`;

let view: ViewPage;

beforeAll(async () => {
  view = await openViewPage({ initScript: WATCH });
});
afterAll(async () => {
  await view?.close();
});

describe('the boot', () => {
  it('draws a screenful of rows once, hidden, and then leaves no view and no held value', async () => {
    const booted = await view.page.evaluate(() => window.viewHarness.booted());
    expect(booted).toEqual({ held: 0, views: 0 });
    const rows = await view.page.evaluate(
      () => (window as unknown as { bootRows: { id: string; hidden: boolean }[] }).bootRows,
    );
    // The phase, a task, the milestone and the tasks after it, each drawn once.
    const ids = rows.map((r) => r.id);
    expect(ids.slice(0, 4)).toEqual(['1', '2', '3', '4']);
    expect(ids.length).toBeGreaterThanOrEqual(20);
    expect(new Set(ids).size).toBe(ids.length);
    expect(rows.every((r) => r.hidden)).toBe(true);
    // What it let go is not touched again once its frames are past.
    await view.page.waitForTimeout(300);
    expect(
      await view.page.evaluate(() => (window as unknown as { bootErrors: string[] }).bootErrors),
    ).toEqual([]);
  });

  it('leaves a plan shown after it drawn as it would be without it', async () => {
    const { tasks } = await view.page.evaluate(() =>
      window.viewHarness.mount('/samples/joniles__mpxj__sample.xml', { scale: 'Week' }),
    );
    expect(tasks).toBeGreaterThan(0);
    const shown = await view.page.evaluate(() => ({
      views: document.querySelectorAll('.vr-gantt').length,
      hidden: document.querySelectorAll('[aria-hidden="true"].vr-app').length,
      firstRow: document.querySelector('[role="row"][data-id] .vr-cell-name')?.textContent ?? undefined,
    }));
    expect(shown).toEqual({ views: 1, hidden: 0, firstRow: expect.any(String) });
    expect(shown.firstRow).not.toBe('');
  });
});
