// Small parts every task table cell shares: keeping clicks from the table, the
// move to the next or previous row on Enter and the arrows, and the button at
// a cell's right end that opens its chooser.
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
