// A task table cell at rest: its value drawn as text in the look of its field,
// and the focus target itself. The field (text, number, date, resources,
// choice or check box) is made only while the cell is edited: a table row then
// holds no field at all, and a scroll mounts rows of plain text.
//
// An edit starts with a typed character, Enter, F2, a double-click, a click
// on a cell that already has the focus, or the chooser at a cell's right end.
// The field takes the focus as it mounts, inside the key press that started
// it, so the character typed lands in the field as its first one. The field
// commits when it loses the focus, as it always has; it goes when the focus
// moves on to another cell of the table (a menu or another window can give
// the focus back to it). Escape ends the edit without change and gives the
// focus back to the cell.
import type { ComponentChildren } from 'preact';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { moveAcross, moveOnKey, stop } from './cellParts';

/** How an edit started: from the keys or a click, or from the chooser (its list or calendar opens). */
export type EditStart = 'keys' | 'chooser';

export interface TextCellProps {
  /** The cell's accessible name, the same its field has. */
  label: string;
  /** What the cell shows. */
  text: string;
  /** The field's value, for tools that read a cell without editing it. */
  value: string;
  /** The field's classes, so that the text lies where the field's text would. */
  look: string;
  role: 'textbox' | 'combobox' | 'checkbox';
  checked?: boolean;
  /** The cell draws a chooser (a calendar or a list) at its right end; a click there opens it. */
  chooser?: 'date' | 'list';
  onFocus(): void;
  /** A check box cell: a click or Space turns it over without an edit field. */
  onToggle?(): void;
  /** Starts an edit at once (a new task's name takes the caret). */
  editNow?: boolean;
  /** The field, focused as it mounts; it commits when it loses the focus. */
  field(start: EditStart): ComponentChildren;
}

// The chooser's width at a cell's right end, as its button had.
const CHOOSER_PX = 24;

export function TextCell(props: TextCellProps) {
  const [editing, setEditing] = useState<EditStart | null>(props.editNow ? 'keys' : null);
  const text = useRef<HTMLSpanElement>(null);
  const focusedAtPress = useRef(false);
  const escaping = useRef(false);
  const refocus = useRef(false);
  useLayoutEffect(() => {
    if (props.editNow) setEditing('keys');
  }, [props.editNow]);
  useLayoutEffect(() => {
    if (editing || !refocus.current) return;
    refocus.current = false;
    text.current?.focus({ preventScroll: true });
  }, [editing]);

  if (editing) {
    const onKeyDownCapture = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      // The field sees the key first and decides (an open list only closes);
      // if it then lets go of the focus, the cell takes it back.
      // (Not a microtask: those run between the listeners of the one key press.)
      escaping.current = true;
      window.setTimeout(() => (escaping.current = false));
    };
    const onFocusOut = (event: FocusEvent) => {
      const next = event.relatedTarget as Element | null;
      const host = event.currentTarget as HTMLElement;
      if (next && (host.contains(next) || next.closest('[data-cell-popup]'))) return;
      if (escaping.current) {
        // The row keeps its place in the page until the cell has the focus again.
        event.stopPropagation();
        refocus.current = true;
        setEditing(null);
        return;
      }
      const grid = host.closest<HTMLElement>('[role="treegrid"]');
      if (!grid || (next && grid.contains(next))) {
        setEditing(null);
        return;
      }
      // Gone elsewhere (a menu, another window, nowhere): the field stays, so
      // that the focus can come back to it, until the focus is back in the
      // table on another cell.
      const away = (e: FocusEvent) => {
        grid.removeEventListener('focusin', away);
        if (!host.contains(e.target as Node)) setEditing(null);
      };
      grid.addEventListener('focusin', away);
    };
    // A field with no Escape of its own (a choice, a check box) is left here.
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      refocus.current = true;
      setEditing(null);
    };
    return (
      <span
        class="vr-cell-editing"
        onKeyDownCapture={onKeyDownCapture}
        onKeyDown={onKeyDown}
        onFocusOut={onFocusOut}
      >
        {props.field(editing)}
      </span>
    );
  }

  const start = (how: EditStart) => setEditing(how);
  const onKeyDown = (event: KeyboardEvent) => {
    const how = editStartForKey(event, props);
    if (how === 'toggle') {
      event.preventDefault();
      props.onToggle?.();
      return;
    }
    if (how) {
      // A typed character is left to land in the field that takes the focus now.
      if (how !== 'typed') event.preventDefault();
      event.stopPropagation();
      start(how === 'chooser' ? 'chooser' : 'keys');
      return;
    }
    if (!moveOnKey(event, false)) moveAcross(event);
  };
  const onPointerDown = (event: PointerEvent) => {
    focusedAtPress.current = document.activeElement === event.currentTarget;
  };
  const onClick = (event: MouseEvent) => {
    stop(event);
    const el = event.currentTarget as HTMLElement;
    if (props.chooser && event.clientX >= el.getBoundingClientRect().right - CHOOSER_PX) start('chooser');
    else if (props.onToggle) props.onToggle();
    // After the press's double-click, if any, has reached this cell (and
    // stopped here) rather than a table that would open the task's details.
    else if (focusedAtPress.current) window.setTimeout(() => start('keys'));
  };
  const onDblClick = (event: MouseEvent) => {
    stop(event);
    if (!props.onToggle) start('keys');
  };
  return (
    <span
      ref={text}
      class={`${props.look} vr-cell-view`}
      tabIndex={0}
      role={props.role}
      aria-label={props.label}
      aria-checked={props.role === 'checkbox' ? !!props.checked : undefined}
      aria-expanded={props.role === 'combobox' ? false : undefined}
      data-cell=""
      data-value={props.value}
      data-chooser={props.chooser}
      onFocus={props.onFocus}
      onKeyDown={onKeyDown}
      onPointerDown={onPointerDown}
      onClick={onClick}
      onDblClick={onDblClick}
    >
      {/* A field's text is cut off at its chooser: the chooser's room is padding, which the cell's own clip leaves in. */}
      {props.chooser ? <span class="vr-cell-clip">{props.text}</span> : props.text}
    </span>
  );
}

type KeyStart = 'keys' | 'typed' | 'chooser' | 'toggle' | null;

/** What a key pressed on a cell at rest starts: an edit, the chooser, a check box's turn, or nothing. */
export function editStartForKey(
  event: Pick<KeyboardEvent, 'key' | 'altKey' | 'ctrlKey' | 'metaKey' | 'shiftKey'>,
  cell: Pick<TextCellProps, 'chooser' | 'onToggle'>,
): KeyStart {
  if (event.altKey && !event.ctrlKey && !event.metaKey && event.key === 'ArrowDown')
    return cell.chooser ? 'chooser' : null;
  if (event.altKey || event.ctrlKey || event.metaKey) return null;
  if (event.key === 'F2') return event.shiftKey ? null : 'keys';
  if (event.key === 'Enter') return event.shiftKey ? null : 'keys';
  if (event.key.length !== 1) return null;
  if (cell.onToggle) return event.key === ' ' ? 'toggle' : null;
  return 'typed';
}
