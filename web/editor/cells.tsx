// The task table's cells. Every cell is an editor of its own, drawn as text
// until an edit starts (textCell.tsx): leaving the field or pressing Enter
// sends one edit for that task; a value that cannot be taken is refused with a
// one-line note and the old value comes back. Enter and the arrows move to the
// same column of the next or previous row.
import { createContext, type ComponentChildren, type RefObject } from 'preact';
import { useContext, useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { ScheduleCore } from '../core/bridge';
import type { ColumnDef, PredecessorParse } from '../core/chartModel';
import type { FieldType } from '../core/plan';
import type { GanttTaskRow } from '../core/rowView';
import type { EditOperation } from '../core/session';
import { isCheckedValue, keepNumberChars, parseCellNumber } from '../core/views';
import { rowCommandLabel, rowMenuEntries, type RowCommand } from '../commands/rowCommands';
import { DateCellInput, dateFieldText, type DateCellInputProps } from './dateCell';
import { TextCell } from './textCell';
import { ResourcesCombo } from './resourcesCell';
import { placedStyle, Popup } from './popups';
import { CELL_TARGET, moveOnKey, stop } from './cellParts';
import { ChartPainted } from './gantt/kit';

/** A column of the task table, with what a custom field's cell needs. */
export interface TaskColumn extends ColumnDef {
  fieldType?: FieldType;
  /** The choices of a custom field with a list. */
  choices?: string[];
}

export interface TaskCellContext {
  core: ScheduleCore;
  onEdit(edit: EditOperation): void;
  onSelect(uid: string): void;
  /** A Predecessors cell's text read against the plan's row numbers. */
  parsePredecessors(text: string): PredecessorParse;
  focusUid: string | null;
  onFocusConsumed(): void;
  notify(message: string): void;
  /** Every resource of the plan by name. */
  resources: readonly string[];
  onCommand(command: RowCommand, uid: string): void;
  rowMenuShortcuts: { indent?: string; outdent?: string; details?: string };
}

export const CellContext = createContext<TaskCellContext | null>(null);

export function useCellContext(): TaskCellContext {
  const ctx = useContext(CellContext);
  if (!ctx) throw new Error('A task cell needs the Gantt view around it.');
  return ctx;
}

/** Enter and Shift+Enter move in every cell; the arrows unless the cell owns them. */
export function cellMoveForKey(event: KeyboardEvent, ownsArrows: boolean): 'down' | 'up' | null {
  if (event.altKey || event.ctrlKey || event.metaKey) return null;
  if (event.key === 'Enter') return event.shiftKey ? 'up' : 'down';
  if (event.shiftKey || ownsArrows) return null;
  if (event.key === 'ArrowDown') return 'down';
  if (event.key === 'ArrowUp') return 'up';
  return null;
}

function focusCellOf(row: Element, column: string): boolean {
  const cell = row.querySelector(`[role="gridcell"][data-column="${CSS.escape(column)}"]`);
  const target = cell?.querySelector<HTMLElement>(CELL_TARGET);
  if (!target) return false;
  target.focus();
  return true;
}

/**
 * Moves the focus to the same column of the nearest drawn row after (or
 * before) the field's whose cell there can be edited: summaries, whose cells
 * are read-only, are passed over. With none drawn, scrolls one row and looks
 * again once the new rows are drawn, as often as the table still scrolls.
 * Answers whether the focus moved or may still move; `whenStuck` runs when
 * the search ends without a row (at once or after scrolling) while the field
 * still holds the focus, so a key that commits on leaving can still leave.
 */
export function moveFocusToCell(
  field: HTMLElement,
  direction: 'down' | 'up',
  whenStuck?: () => void,
): boolean {
  const cell = field.closest<HTMLElement>('[role="gridcell"]');
  const row = field.closest<HTMLElement>('[role="row"]');
  const grid = row?.parentElement;
  if (!cell || !row || !grid) return false;
  const column = cell.dataset.column!;
  const step = direction === 'down' ? 1 : -1;
  const index = Number(row.getAttribute('aria-rowindex'));
  if (focusNearestRow(grid, index, step, column)) return true;
  const scroller = grid.closest<HTMLElement>('.vr-gk-scroll');
  const before = scroller?.scrollTop;
  if (scroller) scroller.scrollTop = before! + step * row.offsetHeight;
  if (!scroller || scroller.scrollTop === before) {
    whenStuck?.();
    return false;
  }
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      if (document.activeElement === field) moveFocusToCell(field, direction, whenStuck);
    }),
  );
  return true;
}

// Walks the drawn rows from the one at `index` while they follow on without a
// gap; the first whose cell in `column` can be edited takes the focus.
function focusNearestRow(grid: Element, index: number, step: number, column: string) {
  for (let at = index + step; ; at += step) {
    const next = grid.querySelector(`[role="row"][aria-rowindex="${at}"]`);
    if (!next) return false;
    if (focusCellOf(next, column)) return true;
  }
}

export interface CellInputProps {
  value: string;
  ariaLabel: string;
  className?: string;
  takeCaret?: boolean;
  onCaretTaken?: () => void;
  onFocus?: () => void;
  /** Answers false to refuse: the field shows value again. */
  onCommit: (text: string) => boolean | void;
  sanitize?: (text: string) => string;
  inputMode?: 'decimal' | 'text' | 'numeric';
  type?: string;
  min?: number;
  max?: number;
  step?: string;
}

/**
 * A committed text waiting for the plan's answer: it shows while the plan
 * still gives the value it was committed against, so the old value never
 * flashes between; any other value (the answer, or an undo later) shows in
 * the same render, not a frame later once an effect has caught up.
 */
function useCommittedText(value: string): { shown: string; hold(text: string): void } {
  const pending = useRef<{ text: string; against: string } | null>(null);
  const [, redraw] = useState(0);
  if (pending.current && pending.current.against !== value) pending.current = null;
  return {
    shown: pending.current ? pending.current.text : value,
    hold(text) {
      pending.current = text === value ? null : { text, against: value };
      redraw((n) => n + 1);
    },
  };
}

/** The common text cell: keeps typed text, commits on leave or Enter, Escape restores. */
export function CellInput(props: CellInputProps) {
  const ref = useRef<HTMLInputElement>(null);
  const [text, setText] = useState(props.value);
  const committed = useCommittedText(props.value);
  const typing = useRef(false);
  const escaped = useRef(false);
  // Taken as the field mounts, inside the key press that started the edit:
  // the character typed then lands here.
  useLayoutEffect(() => {
    if (!props.takeCaret || !ref.current) return;
    ref.current.focus();
    ref.current.select();
    props.onCaretTaken?.();
  }, [props.takeCaret]);

  const settle = (shown: string) => {
    typing.current = false;
    ref.current?.removeAttribute('data-typing');
    committed.hold(shown);
    if (ref.current) ref.current.value = shown;
  };
  const onInput = (event: Event) => {
    const el = event.currentTarget as HTMLInputElement;
    let next = el.value;
    if (props.sanitize) {
      const clean = props.sanitize(next);
      if (clean !== next) {
        const caret = (el.selectionStart ?? next.length) - (next.length - clean.length);
        el.value = clean;
        el.setSelectionRange(caret, caret);
        next = clean;
      }
    }
    typing.current = true;
    el.setAttribute('data-typing', '');
    setText(next);
  };
  const onBlur = () => {
    if (escaped.current) {
      escaped.current = false;
      settle(props.value);
      return;
    }
    if (!typing.current) return;
    const trimmed = (ref.current?.value ?? text).trim();
    if (trimmed === props.value) {
      settle(props.value);
      return;
    }
    const accepted = props.onCommit(trimmed);
    settle(accepted === false ? props.value : trimmed);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    const field = event.currentTarget as HTMLInputElement;
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      escaped.current = true;
      settle(props.value);
      field.blur();
      return;
    }
    moveOnKey(event, false);
  };
  return (
    <input
      ref={ref}
      class={`vr-cell-input ${props.className ?? ''}`}
      value={typing.current ? text : committed.shown}
      aria-label={props.ariaLabel}
      inputMode={props.inputMode}
      type={props.type ?? 'text'}
      min={props.min}
      max={props.max}
      step={props.step}
      spellcheck={false}
      autocomplete="off"
      onInput={onInput}
      onBlur={onBlur}
      onFocus={props.onFocus}
      onKeyDown={onKeyDown}
      onClick={stop}
      onDblClick={stop}
    />
  );
}

const SUMMARY_TIP = 'Rolled up from its subtasks';

function ReadOnly({ text, title }: { text: string; title?: string }) {
  return (
    <span class="vr-cell-text" title={title ?? text}>
      {text}
    </span>
  );
}

/**
 * A text cell whose field is the common text field. A committed text shows
 * until the plan answers, as the field showed it, not the old value between.
 */
function EditableText(props: CellInputProps & { editNow?: boolean }) {
  // The field goes once it is left, so the cell at rest holds the text itself.
  const committed = useCommittedText(props.value);
  const shown = committed.shown;
  const onCommit = (text: string) => {
    const accepted = props.onCommit(text);
    if (accepted !== false) committed.hold(text);
    return accepted;
  };
  return (
    <TextCell
      label={props.ariaLabel}
      text={shown}
      value={shown}
      look={`vr-cell-input ${props.className ?? ''}`}
      role="textbox"
      onFocus={() => props.onFocus?.()}
      editNow={props.editNow}
      field={() => <CellInput {...props} value={shown} takeCaret onCommit={onCommit} />}
    />
  );
}

/** A date cell at rest, with its calendar's chooser; the date field and calendar come with an edit. */
function DateCell(props: Omit<DateCellInputProps, 'takeCaret' | 'initiallyOpen'>) {
  return (
    <TextCell
      label={props.label}
      text={dateFieldText(props.iso)}
      value={props.iso}
      look="vr-cell-input vr-cell-center vr-cell-date"
      role="textbox"
      chooser="date"
      onFocus={props.onSelect}
      field={(how) => <DateCellInput {...props} takeCaret initiallyOpen={how === 'chooser'} />}
    />
  );
}

/** The cell of one column for one row. */
export function TaskCell({ row, column }: { row: GanttTaskRow; column: TaskColumn }) {
  const ctx = useCellContext();
  const n = row.rowNumber;
  const select = () => ctx.onSelect(row.id);
  switch (column.id) {
    case 'rowNumber':
      return <span class="vr-cell-id">{n}</span>;
    case 'text':
      return <NameCell row={row} />;
    case 'dur':
      if (row.isSummary) return <ReadOnly text={row.dur} title={SUMMARY_TIP} />;
      return (
        <EditableText
          value={row.durDays === null ? '' : String(row.durDays)}
          ariaLabel={`Duration in days of task ${n}`}
          className="vr-cell-center"
          inputMode="decimal"
          onFocus={select}
          onCommit={(text) => {
            const parsed = parseCellNumber(ctx.core, text);
            const days = parsed === null || parsed === '' ? NaN : Number(parsed);
            if (!(days >= 0)) {
              ctx.notify('A duration is a number of working days, 0 or more.');
              return false;
            }
            ctx.onEdit({ type: 'setDuration', uid: row.id, days });
          }}
        />
      );
    case 'startLabel':
    case 'endLabel': {
      const start = column.id === 'startLabel';
      const word = start ? 'Start' : 'Finish';
      const iso = start ? row.startIso : row.endIso;
      if (row.isSummary) {
        return (
          <span
            class="vr-cell-input vr-cell-center vr-cell-date vr-cell-view"
            role="textbox"
            aria-disabled="true"
            data-value={iso}
            title={SUMMARY_TIP}
            aria-label={`${word} of task ${n}: ${start ? row.startLabel : row.endLabel}`}
          >
            {dateFieldText(iso)}
          </span>
        );
      }
      return (
        <DateCell
          core={ctx.core}
          iso={iso}
          label={`${word} of task ${n}`}
          chooseLabel={`Choose the ${word.toLowerCase()} date of task ${n}`}
          clearable={false}
          onSelect={select}
          notify={ctx.notify}
          onDate={(date) => ctx.onEdit({ type: start ? 'setStart' : 'setFinish', uid: row.id, date })}
        />
      );
    }
    case 'preds':
      return (
        <EditableText
          value={row.preds}
          ariaLabel={`Predecessors of task ${n}`}
          onFocus={select}
          onCommit={(text) => {
            const parsed = ctx.parsePredecessors(text);
            if (!parsed.ok) {
              ctx.notify(parsed.reason);
              return false;
            }
            ctx.onEdit({ type: 'setPredecessors', uid: row.id, links: parsed.links });
          }}
        />
      );
    case 'pct':
      if (row.isSummary) return <ReadOnly text={`${row.pct}%`} title={SUMMARY_TIP} />;
      return (
        <span class="vr-cell-pct">
          <EditableText
            value={String(row.pct)}
            ariaLabel={`Percent complete of task ${n}`}
            className="vr-cell-center"
            inputMode="numeric"
            onFocus={select}
            onCommit={(text) => {
              const parsed = parseCellNumber(ctx.core, text);
              const percent = parsed === null || parsed === '' ? NaN : Number(parsed);
              if (!(percent >= 0 && percent <= 100)) {
                ctx.notify('Percent complete is a number from 0 to 100.');
                return false;
              }
              ctx.onEdit({ type: 'setPercentComplete', uid: row.id, percent });
            }}
          />
        </span>
      );
    case 'resourceNames':
      return (
        <TextCell
          label={`Resources of task ${n}`}
          text={row.resourceNames}
          value={row.resourceNames}
          look="vr-cell-input"
          role="combobox"
          chooser="list"
          onFocus={select}
          field={(how) => (
            <ResourcesCombo
              uid={row.id}
              rowNumber={n}
              value={row.resourceNames}
              initiallyOpen={how === 'chooser'}
            />
          )}
        />
      );
    case 'constraint':
      return <ReadOnly text={row.constraintLabel} />;
    case 'epicName':
      return <ReadOnly text={row.epicName} />;
    default:
      return column.fieldId === undefined ? null : <CustomFieldCell row={row} column={column} />;
  }
}

// The choice and check box fields take the focus as they mount (see CellInput's caret).
const takeFocus = (el: HTMLElement | null) => el?.focus();

function CustomFieldCell({ row, column }: { row: GanttTaskRow; column: TaskColumn }) {
  const ctx = useCellContext();
  const fieldId = column.fieldId!;
  const value = row.custom[fieldId] ?? '';
  const label = `${column.header} of task ${row.rowNumber}`;
  const commit = (v: string) => ctx.onEdit({ type: 'setCustomValue', uid: row.id, fieldId, value: v });
  const select = () => ctx.onSelect(row.id);
  if (column.choices?.length) {
    const extra = value && !column.choices.includes(value) ? [value] : [];
    return (
      <TextCell
        label={label}
        text={value}
        value={value}
        look="vr-cell-input vr-cell-select"
        role="combobox"
        chooser="list"
        onFocus={select}
        field={(how) => (
          <select
            ref={how === 'chooser' ? openChoices : takeFocus}
            class="vr-cell-input vr-cell-select"
            aria-label={label}
            value={value}
            onFocus={select}
            onPointerDown={stop}
            onClick={stop}
            onChange={(e) => commit((e.currentTarget as HTMLSelectElement).value)}
          >
            {['', ...extra, ...column.choices!].map((c) => (
              <option key={c} value={c}>
                {c}
              </option>
            ))}
          </select>
        )}
      />
    );
  }
  if (column.fieldType === 'CHECKBOX') {
    const checked = isCheckedValue(ctx.core, value);
    const toggle = () => commit(checked ? 'No' : 'Yes');
    return (
      <TextCell
        label={label}
        text=""
        value={value}
        look="vr-cell-checkbox"
        role="checkbox"
        checked={checked}
        onFocus={select}
        onToggle={toggle}
        field={() => (
          <input
            ref={takeFocus}
            type="checkbox"
            class="vr-cell-check"
            aria-label={label}
            checked={checked}
            onFocus={select}
            onClick={stop}
            onChange={(e) => commit((e.currentTarget as HTMLInputElement).checked ? 'Yes' : 'No')}
          />
        )}
      />
    );
  }
  if (column.fieldType === 'DATE') {
    return (
      <DateCell
        core={ctx.core}
        iso={value.slice(0, 10)}
        label={label}
        chooseLabel={`Choose ${column.header} for task ${row.rowNumber}`}
        clearable
        onSelect={select}
        notify={ctx.notify}
        onDate={commit}
      />
    );
  }
  if (column.fieldType === 'NUMBER') {
    return (
      <EditableText
        value={value}
        ariaLabel={label}
        className="vr-cell-center"
        inputMode="decimal"
        sanitize={(text) => keepNumberChars(ctx.core, text)}
        onFocus={select}
        onCommit={(text) => {
          const parsed = parseCellNumber(ctx.core, text);
          if (parsed === null) {
            ctx.notify(`${column.header} takes a number.`);
            return false;
          }
          commit(parsed);
        }}
      />
    );
  }
  return (
    <EditableText value={value} ariaLabel={label} onFocus={select} onCommit={(text) => void commit(text)} />
  );
}

// A choice cell opened from its chooser: its list shows where the browser can show it.
function openChoices(el: HTMLSelectElement | null) {
  if (!el) return;
  el.focus();
  try {
    el.showPicker?.();
  } catch {
    // Without the click's activation the list stays closed; the field has the focus.
  }
}

function NameCell({ row }: { row: GanttTaskRow }) {
  const ctx = useCellContext();
  const n = row.rowNumber;
  return (
    <span class="vr-name-cell">
      {row.constraintLabel && (
        <span
          class="vr-constraint-mark"
          title={row.constraintLabel}
          aria-label={`Constraint: ${row.constraintLabel}`}
        >
          <PinIcon />
        </span>
      )}
      <EditableText
        value={row.text}
        ariaLabel={`Name of task ${n}`}
        className="vr-cell-name"
        editNow={ctx.focusUid === row.id}
        onCaretTaken={() => {
          if (ctx.focusUid === row.id) ctx.onFocusConsumed();
        }}
        onFocus={() => ctx.onSelect(row.id)}
        onCommit={(text) => {
          if (!text) {
            ctx.notify('A task needs a name.');
            return false;
          }
          ctx.onEdit({ type: 'rename', uid: row.id, name: text });
        }}
      />
      <RowActions uid={row.id} rowNumber={n} hasConstraint={!!row.constraintLabel} />
    </span>
  );
}

function RowActions({
  uid,
  rowNumber,
  hasConstraint,
}: {
  uid: string;
  rowNumber: string;
  hasConstraint: boolean;
}) {
  const ctx = useCellContext();
  const [menuOpen, setMenuOpen] = useState(false);
  const more = useRef<HTMLButtonElement>(null);
  const painted = useContext(ChartPainted);
  const [place, hot] = useRowUnderPointer(painted);
  // Shown only under the pointer: not drawn until the chart's first frame is
  // painted, and then only in the row under the pointer (or with its menu
  // open). A row that scrolls in holds no buttons, icons or handlers.
  if (!painted) return null;
  if (!hot && !menuOpen) return <span ref={place} class="vr-row-actions" data-testid="row-actions" />;
  const keepFocus = (e: Event) => {
    e.preventDefault();
    e.stopPropagation();
  };
  const button = (label: string, title: string, onClick: () => void, icon: ComponentChildren) => (
    <button
      type="button"
      class="vr-row-btn"
      tabIndex={-1}
      aria-label={label}
      title={title}
      onPointerDown={keepFocus}
      onMouseDown={keepFocus}
      onClick={(e) => {
        e.stopPropagation();
        onClick();
      }}
      onDblClick={stop}
    >
      {icon}
    </button>
  );
  return (
    <span ref={place} class={`vr-row-actions${menuOpen ? ' vr-open' : ''}`} data-testid="row-actions">
      {button(
        `Insert a task below task ${rowNumber}`,
        'Insert a task below',
        () => ctx.onCommand('insertBelow', uid),
        <PlusIcon />,
      )}
      {button(`Delete task ${rowNumber}`, 'Delete task', () => ctx.onCommand('delete', uid), <BinIcon />)}
      <button
        ref={more}
        type="button"
        class="vr-row-btn"
        tabIndex={-1}
        aria-label={`More actions for task ${rowNumber}`}
        title="Outdent, indent and task details"
        aria-haspopup="menu"
        aria-expanded={menuOpen}
        onPointerDown={keepFocus}
        onMouseDown={keepFocus}
        onClick={(e) => {
          e.stopPropagation();
          setMenuOpen((o) => !o);
        }}
        onDblClick={stop}
      >
        <DotsIcon />
      </button>
      {menuOpen && more.current && (
        <RowMenu
          anchor={more.current}
          rowNumber={rowNumber}
          entries={rowMenuEntries(hasConstraint).map((command) => ({
            label: rowCommandLabel(command),
            command,
          }))}
          shortcuts={ctx.rowMenuShortcuts}
          onChoose={(command) => {
            setMenuOpen(false);
            ctx.onCommand(command, uid);
          }}
          onClose={() => setMenuOpen(false)}
        />
      )}
    </span>
  );
}

/**
 * Whether the pointer is over the table row around the element given the
 * answered ref (watched once `on`). The row's own enter and leave, not a
 * state of the table: only the row entered and the row left draw again.
 */
function useRowUnderPointer(on: boolean): [RefObject<HTMLSpanElement>, boolean] {
  const [hot, setHot] = useState(false);
  const place = useRef<HTMLSpanElement>(null);
  useLayoutEffect(() => {
    const row = place.current?.closest<HTMLElement>('[role="row"]');
    if (!on || !row) return;
    const enter = () => setHot(true);
    const leave = () => setHot(false);
    // A row drawn under a pointer that has not moved since.
    if (row.matches(':hover')) setHot(true);
    row.addEventListener('pointerenter', enter);
    row.addEventListener('pointerleave', leave);
    return () => {
      row.removeEventListener('pointerenter', enter);
      row.removeEventListener('pointerleave', leave);
    };
  }, [on]);
  return [place, hot];
}

function RowMenu(props: {
  anchor: HTMLElement;
  rowNumber: string;
  entries: { label: string; command: RowCommand }[];
  shortcuts: TaskCellContext['rowMenuShortcuts'];
  onChoose(command: RowCommand): void;
  onClose(): void;
}) {
  const ref = useRef<HTMLDivElement>(null);
  const [active, setActive] = useState(-1);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  useLayoutEffect(() => {
    const menu = ref.current!;
    const a = props.anchor.getBoundingClientRect();
    const w = menu.offsetWidth;
    const h = menu.offsetHeight;
    let top = a.bottom + 4;
    if (top + h > window.innerHeight - 4 && a.top - 4 - h >= 4) top = a.top - 4 - h;
    const left = Math.max(4, Math.min(a.right - w, window.innerWidth - w - 4));
    setPlace({ left, top });
  }, []);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const n = props.entries.length;
      if (e.key === 'Escape') props.onClose();
      else if (e.key === 'ArrowDown') setActive((i) => (i + 1) % n);
      else if (e.key === 'ArrowUp') setActive((i) => (i <= 0 ? n - 1 : i - 1));
      else if (e.key === 'Enter' || e.key === ' ') {
        const entry = props.entries[activeRef.current];
        if (entry) props.onChoose(entry.command);
      } else if (e.key === 'Tab') {
        props.onClose();
        return;
      } else if (!['Delete', 'Backspace', 'Insert'].includes(e.key)) return;
      e.preventDefault();
      e.stopPropagation();
    };
    const onPress = (e: PointerEvent) => {
      const t = e.target as Node;
      if (!ref.current?.contains(t) && !props.anchor.contains(t)) props.onClose();
    };
    const close = () => props.onClose();
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('pointerdown', onPress, true);
    window.addEventListener('resize', close);
    window.addEventListener('scroll', close, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('pointerdown', onPress, true);
      window.removeEventListener('resize', close);
      window.removeEventListener('scroll', close, true);
    };
  }, []);
  const activeRef = useRef(active);
  activeRef.current = active;
  const shortcutOf = (c: RowCommand) =>
    c === 'indent' || c === 'outdent' || c === 'details' ? props.shortcuts[c] : undefined;
  return (
    <Popup near={props.anchor}>
      <div
        ref={ref}
        class="vr-menu vr-row-menu"
        role="menu"
        aria-label={`Task ${props.rowNumber}`}
        data-testid="row-menu"
        style={placedStyle(place)}
        onClick={stop}
        onDblClick={stop}
        onContextMenu={stop}
      >
        {props.entries.map((entry, i) => (
          <button
            type="button"
            role="menuitem"
            key={entry.command}
            class={i === active ? 'vr-active' : ''}
            onPointerEnter={() => setActive(i)}
            onClick={() => props.onChoose(entry.command)}
          >
            <span>{entry.label}</span>
            {shortcutOf(entry.command) && <span class="vr-menu-key">{shortcutOf(entry.command)}</span>}
          </button>
        ))}
      </div>
    </Popup>
  );
}

const icon = (d: string) => (
  <svg width="14" height="14" viewBox="0 0 16 16" aria-hidden="true" class="vr-icon">
    <path d={d} />
  </svg>
);
const PlusIcon = () => icon('M8 3v10M3 8h10');
const BinIcon = () => icon('M3 4.5h10M6.5 4.5V3h3v1.5M4.5 4.5l.6 8.5h5.8l.6-8.5');
const DotsIcon = () => icon('M3.5 8h.01M8 8h.01M12.5 8h.01');
const PinIcon = () => icon('M6 2.5h4M7 2.5v4L5 9h6L9 6.5v-4M8 9v4.5');
