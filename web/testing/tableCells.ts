// A task table cell from a test's side. A cell at rest is text; its field is
// made only once an edit starts, and takes the cell's label, so the locator
// that found the cell finds the field after `editCell`.
import type { Locator } from 'playwright-core';

/** Starts the edit of a cell as the keyboard does (the focus, then F2), unless it is under way. */
export async function editCell(cell: Locator): Promise<void> {
  if (!(await cell.evaluate((el) => el.hasAttribute('data-cell')))) return;
  await cell.focus();
  await cell.press('F2');
  for (let tries = 0; await cell.evaluate((el) => el.hasAttribute('data-cell')); tries += 1) {
    if (tries > 50) throw new Error('the cell did not start its edit');
    await cell.page().waitForTimeout(10);
  }
}

/** The value a cell holds: its field's while it is edited, else the one it shows at rest. */
export function cellValue(cell: Locator): Promise<string> {
  return cell.evaluate((el) =>
    el instanceof HTMLInputElement || el instanceof HTMLSelectElement
      ? el.value
      : ((el as HTMLElement).dataset.value ?? ''),
  );
}
