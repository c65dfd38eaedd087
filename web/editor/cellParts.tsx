// Small parts every task table cell shares: keeping clicks from the table, the
// move to the next or previous row on Enter and the arrows, the move along a
// row with the arrows, and the button at a cell's right end that opens its
// chooser.
import { cellMoveForKey, moveFocusToCell } from './cells';

/** Clicks inside a cell's own controls do not reach the table. */
export const stop = (event: Event) => event.stopPropagation();

/**
 * Moves to the same column of the next or previous row when the key asks for
 * it (`commit` runs first); Enter with no row to go to, even after scrolling,
 * leaves the field.
 * Answers whether the key was taken.
 */
export function moveOnKey(event: KeyboardEvent, ownsArrows: boolean, commit?: () => void): boolean {
  const move = cellMoveForKey(event, ownsArrows);
  if (!move) return false;
  const field = event.currentTarget as HTMLElement;
  event.preventDefault();
  event.stopPropagation();
  commit?.();
  moveFocusToCell(field, move, event.key === 'Enter' ? () => field.blur() : undefined);
  return true;
}

/** Left and Right on a cell at rest move to the cell beside it in the row. Answers whether the key was taken. */
export function moveAcross(event: KeyboardEvent): boolean {
  if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return false;
  const step = event.key === 'ArrowRight' ? 1 : event.key === 'ArrowLeft' ? -1 : 0;
  if (!step) return false;
  const cell = event.currentTarget as HTMLElement;
  const cells = [...(cell.closest('[role="row"]')?.querySelectorAll<HTMLElement>(CELL_TARGET) ?? [])];
  const next = cells[cells.indexOf(cell) + step];
  if (!next) return false;
  event.preventDefault();
  event.stopPropagation();
  next.focus();
  return true;
}

/** A table cell's focus target: the cell at rest, or the field of the cell being edited. */
export const CELL_TARGET = '[data-cell], input:not(:disabled), select:not(:disabled)';

export function ChooserButton(props: {
  label: string;
  title: string;
  popup: 'dialog' | 'listbox';
  open: boolean;
  onChoose(): void;
  children: preact.ComponentChildren;
}) {
  return (
    <button
      type="button"
      class="vr-date-btn"
      tabIndex={-1}
      aria-label={props.label}
      title={props.title}
      aria-haspopup={props.popup}
      aria-expanded={props.open}
      onPointerDown={(e) => e.preventDefault()}
      onClick={(e) => {
        e.stopPropagation();
        props.onChoose();
      }}
      onDblClick={stop}
    >
      {props.children}
    </button>
  );
}
