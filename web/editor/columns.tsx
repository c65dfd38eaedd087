// The task table's header cells (sort and filter), the column filter popover
// and the Add a task row under the table.
import { createContext } from 'preact';
import { useContext, useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { ColumnDef, ColumnKind } from '../core/chartModel';
import type { ColumnFilter, SortState } from '../core/rowView';
import { SortableIcon } from '../widgets/icons';
import { placedStyle, Popup } from './popups';

export interface ColumnHeaderContextValue {
  sort: SortState | null;
  /** The columns whose filter is active. */
  filtered: ReadonlySet<string>;
  onSort(columnId: string): void;
  filterOpenFor: string | null;
  openFilter(columnId: string | null): void;
}
export const ColumnHeaderContext = createContext<ColumnHeaderContextValue | null>(null);

function sortLabel(label: string, sort: SortState | null, id: string): string {
  if (!sort || sort.key !== id) return `Sort by ${label}`;
  return sort.order === 'asc'
    ? `${label}: sorted ascending. Sort descending`
    : `${label}: sorted descending. Back to the plan's order`;
}

export function ColumnHeader({ column }: { column: ColumnDef }) {
  const ctx = useContext(ColumnHeaderContext)!;
  const label = column.header;
  const sorted = ctx.sort?.key === column.id ? ctx.sort.order : null;
  const filtered = ctx.filtered.has(column.id);
  const open = ctx.filterOpenFor === column.id;
  const title = sortLabel(label, ctx.sort, column.id);
  return (
    <div
      class="vr-colhead"
      data-sorted={sorted ?? undefined}
      data-filtered={filtered ? 'true' : undefined}
      data-column={column.id}
    >
      <button
        type="button"
        class="vr-colhead-sort"
        aria-label={title}
        title={title}
        onClick={() => ctx.onSort(column.id)}
      >
        <span class="vr-colhead-label">{label}</span>
        {sorted && <span class="vr-sort-arrow">{sorted === 'asc' ? '▴' : '▾'}</span>}
      </button>
      <span class="vr-colhead-tools">
        {!sorted && !filtered && (
          // Drawn, not a character: the arrows lie outside every embedded face, and a
          // character there sends the first layout of a plan through the system's font
          // matcher for each name of the theme's family list.
          <SortableIcon class="vr-colhead-hint" />
        )}
        <button
          type="button"
          class="vr-colhead-filter"
          aria-label={`Filter ${label}`}
          title={filtered ? `Filter ${label} (on)` : `Filter ${label}`}
          aria-pressed={filtered}
          aria-expanded={open}
          data-filter-for={column.id}
          onClick={() => ctx.openFilter(open ? null : column.id)}
        >
          <svg width="12" height="12" viewBox="0 0 16 16" aria-hidden="true" class="vr-icon">
            <path d="M2.5 3.5h11L9.5 8.5v4l-3 1.5v-5.5z" />
          </svg>
        </button>
      </span>
    </div>
  );
}

export function ColumnFilterPopover(props: {
  anchor: HTMLElement;
  label: string;
  kind: ColumnKind;
  filter: ColumnFilter | null;
  /** Whether the filter holds a value (Clear has something to clear). */
  active: boolean;
  onChange(filter: ColumnFilter | null): void;
  onClose(): void;
}) {
  const ref = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const f = props.filter;
  const [a, setA] = useState(
    f?.kind === 'text'
      ? f.contains
      : f?.kind === 'number'
        ? (f.min ?? '').toString()
        : f?.kind === 'date'
          ? (f.from ?? '')
          : '',
  );
  const [b, setB] = useState(
    f?.kind === 'number' ? (f.max ?? '').toString() : f?.kind === 'date' ? (f.to ?? '') : '',
  );
  useLayoutEffect(() => {
    const r = props.anchor.getBoundingClientRect();
    const width = 248;
    setPlace({ left: Math.max(8, Math.min(r.left, window.innerWidth - width - 8)), top: r.bottom + 4 });
    ref.current?.querySelector<HTMLInputElement>('input')?.focus();
  }, []);
  useEffect(() => {
    const onPress = (e: PointerEvent) => {
      const t = e.target as HTMLElement;
      if (ref.current?.contains(t) || t.closest?.('[data-filter-for]')) return;
      props.onClose();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      e.stopPropagation();
      props.onClose();
      props.anchor.focus();
    };
    window.addEventListener('pointerdown', onPress, true);
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('pointerdown', onPress, true);
      window.removeEventListener('keydown', onKey, true);
    };
  }, []);
  const number = (t: string) => (t.trim() === '' || Number.isNaN(Number(t)) ? null : Number(t));
  const apply = (x: string, y: string) => {
    setA(x);
    setB(y);
    if (props.kind === 'text') props.onChange(x.trim() ? { kind: 'text', contains: x } : null);
    else if (props.kind === 'number') {
      const min = number(x);
      const max = number(y);
      props.onChange(min === null && max === null ? null : { kind: 'number', min, max });
    } else props.onChange(!x && !y ? null : { kind: 'date', from: x || null, to: y || null });
  };
  const field = (
    value: string,
    label: string,
    placeholder: string,
    set: (v: string) => void,
    type: string,
  ) => (
    <label class="vr-colfilter-field">
      <span>{placeholder}</span>
      <input
        class="vr-field"
        type={type}
        value={value}
        aria-label={`${props.label} ${label}`}
        placeholder={type === 'search' ? placeholder : undefined}
        onInput={(e) => set((e.currentTarget as HTMLInputElement).value)}
      />
    </label>
  );
  return (
    <Popup near={props.anchor}>
      <div
        ref={ref}
        class="vr-colfilter"
        role="dialog"
        aria-label={`Filter ${props.label}`}
        data-testid="column-filter"
        style={placedStyle(place)}
      >
        <div class="vr-colfilter-title">Filter {props.label}</div>
        {props.kind === 'text' && field(a, 'contains', 'Contains', (v) => apply(v, b), 'search')}
        {props.kind === 'number' && (
          <>
            {field(a, 'at least', 'At least', (v) => apply(v, b), 'number')}
            {field(b, 'at most', 'At most', (v) => apply(a, v), 'number')}
          </>
        )}
        {props.kind === 'date' && (
          <>
            {field(a, 'on or after', 'On or after', (v) => apply(v, b), 'date')}
            {field(b, 'on or before', 'On or before', (v) => apply(a, v), 'date')}
          </>
        )}
        <div class="vr-colfilter-foot">
          <button type="button" class="vr-link-btn" disabled={!props.active} onClick={() => apply('', '')}>
            Clear
          </button>
          <button type="button" class="vr-btn vr-btn-compact" onClick={props.onClose}>
            Done
          </button>
        </div>
      </div>
    </Popup>
  );
}

export function AddTaskRow(props: { onAdd(name: string): void; indent: number }) {
  const [text, setText] = useState('');
  return (
    <div class="vr-add-row" data-testid="add-task-row" style={{ paddingLeft: `${props.indent}px` }}>
      <svg width="14" height="14" viewBox="0 0 16 16" aria-hidden="true" class="vr-icon">
        <path d="M8 3v10M3 8h10" />
      </svg>
      <input
        class="vr-add-input"
        placeholder="Add a task"
        aria-label="Add a task"
        value={text}
        onInput={(e) => setText((e.currentTarget as HTMLInputElement).value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            const name = text.trim();
            if (name) {
              props.onAdd(name);
              setText('');
            }
          } else if (e.key === 'Escape') {
            setText('');
            (e.currentTarget as HTMLInputElement).blur();
          }
        }}
      />
    </div>
  );
}
