// The date cells: a date field with a calendar popover. A date typed digit by
// digit passes through dates that are whole but not meant ("01" on the way to
// "15"), so the field commits only on Enter or when it is left, and only a
// whole, valid date: never while the user is still typing.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { createPortal } from 'preact/compat';
import { ChooserButton, moveOnKey, stop } from './cellParts';
import { readTypedDate } from '../core/days';
import { addMonths, dayOfDate, dayOfIso, isoOfDay, partsOfDay, weekdayOf, type Day } from './standIns';
import { placeBelow, popupRoot } from './popups';

/** A whole date of a real day of 1970 or later, as the cell commits it; else null. */
export function completeDate(text: string): string | null {
  const date = readTypedDate(text);
  return date !== null && Number(date.slice(0, 4)) >= 1970 ? date : null;
}

export interface DateCellInputProps {
  iso: string;
  label: string;
  chooseLabel: string;
  clearable: boolean;
  onSelect(): void;
  onDate(date: string): void;
  notify(message: string): void;
}

export function DateCellInput(props: DateCellInputProps) {
  const field = useRef<HTMLInputElement>(null);
  const typed = useRef(false);
  const escaped = useRef(false);
  const [open, setOpen] = useState(false);
  const cell = useRef<HTMLSpanElement>(null);

  useEffect(() => {
    if (!typed.current && field.current) field.current.value = props.iso;
  }, [props.iso]);

  const show = (value: string) => {
    typed.current = false;
    if (field.current) field.current.value = value;
  };
  const commit = (value: string) => {
    typed.current = false;
    if (value === '' && props.clearable) {
      show(props.iso);
      if (props.iso !== '') props.onDate('');
      return;
    }
    const date = completeDate(value);
    if (!date) {
      show(props.iso);
      props.notify('Enter a date as YYYY-MM-DD.');
      return;
    }
    show(date);
    if (date !== props.iso) props.onDate(date);
  };
  const onBlur = () => {
    if (escaped.current) {
      escaped.current = false;
      show(props.iso);
      return;
    }
    if (typed.current) commit(field.current!.value);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    const el = event.currentTarget as HTMLInputElement;
    if (event.altKey && event.key === 'ArrowDown') {
      event.preventDefault();
      setOpen(true);
      return;
    }
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      escaped.current = true;
      show(props.iso);
      el.blur();
      return;
    }
    // Enter commits here, so that a last row (nowhere to move) commits too.
    moveOnKey(event, true, () => {
      if (typed.current) commit(el.value);
    });
  };
  return (
    <span class="vr-date-cell" ref={cell}>
      <input
        ref={field}
        type="date"
        class="vr-cell-input vr-cell-center vr-cell-date"
        aria-label={props.label}
        defaultValue={props.iso}
        min="1970-01-01"
        onInput={() => {
          typed.current = true;
        }}
        onFocus={props.onSelect}
        onBlur={onBlur}
        onKeyDown={onKeyDown}
        onClick={stop}
        onDblClick={stop}
      />
      <ChooserButton
        label={props.chooseLabel}
        title="Choose a date"
        popup="dialog"
        open={open}
        onChoose={() => {
          props.onSelect();
          setOpen((o) => !o);
        }}
      >
        <svg width="14" height="14" viewBox="0 0 16 16" aria-hidden="true" class="vr-icon">
          <path d="M3 4h10v9H3zM3 7h10M6 2.5v3M10 2.5v3" />
        </svg>
      </ChooserButton>
      {open && cell.current && (
        <DatePopover
          anchor={cell.current}
          value={field.current?.value || props.iso}
          onPick={(date) => {
            setOpen(false);
            commit(date);
          }}
          onClose={() => setOpen(false)}
        />
      )}
    </span>
  );
}

const monthNames = [
  'January',
  'February',
  'March',
  'April',
  'May',
  'June',
  'July',
  'August',
  'September',
  'October',
  'November',
  'December',
];
const weekdays = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];

export function DatePopover(props: {
  anchor: HTMLElement;
  value: string;
  onPick(date: string): void;
  onClose(): void;
}) {
  const ref = useRef<HTMLDivElement>(null);
  const gridRef = useRef<HTMLDivElement>(null);
  const today = dayOfDate(new Date());
  const [focus, setFocus] = useState<Day>(dayOfIso(props.value) ?? today);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const focusRef = useRef(focus);
  focusRef.current = focus;
  const selected = dayOfIso(props.value);
  const { year, month } = partsOfDay(focus);
  const first = Date.UTC(year, month - 1, 1) / 86_400_000;
  const gridStart = first - weekdayOf(first);

  useLayoutEffect(() => {
    const el = ref.current!;
    setPlace(placeBelow(props.anchor.getBoundingClientRect(), el.offsetWidth, el.offsetHeight, 4));
    gridRef.current?.focus({ preventScroll: true });
  }, []);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const f = focusRef.current;
      const moves: Record<string, () => Day> = {
        ArrowLeft: () => f - 1,
        ArrowRight: () => f + 1,
        ArrowUp: () => f - 7,
        ArrowDown: () => f + 7,
        PageUp: () => addMonths(f, -1),
        PageDown: () => addMonths(f, 1),
      };
      if (moves[e.key]) setFocus(moves[e.key]!());
      else if (e.key === 'Enter' || e.key === ' ') props.onPick(isoOfDay(f));
      else if (e.key === 'Escape') props.onClose();
      else if (!['Delete', 'Backspace', 'Insert'].includes(e.key)) return;
      e.preventDefault();
      e.stopPropagation();
    };
    const onPress = (e: PointerEvent) => {
      const t = e.target as Node;
      if (!ref.current?.contains(t) && !props.anchor.contains(t)) props.onClose();
    };
    const close = (e: Event) => {
      if (!ref.current?.contains(e.target as Node)) props.onClose();
    };
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('pointerdown', onPress, true);
    window.addEventListener('resize', props.onClose);
    window.addEventListener('scroll', close, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('pointerdown', onPress, true);
      window.removeEventListener('resize', props.onClose);
      window.removeEventListener('scroll', close, true);
    };
  }, []);

  const days: Day[] = [];
  for (let i = 0; i < 42; i += 1) days.push(gridStart + i);
  return createPortal(
    <div
      ref={ref}
      class="vr-datepop"
      role="dialog"
      aria-label="Choose a date"
      data-testid="date-popover"
      style={{
        left: `${place?.left ?? 0}px`,
        top: `${place?.top ?? 0}px`,
        visibility: place ? 'visible' : 'hidden',
      }}
    >
      <div class="vr-datepop-head">
        <button type="button" aria-label="Previous month" onClick={() => setFocus(addMonths(focus, -1))}>
          ‹
        </button>
        <span aria-live="polite">
          {monthNames[month - 1]} {year}
        </span>
        <button type="button" aria-label="Next month" onClick={() => setFocus(addMonths(focus, 1))}>
          ›
        </button>
      </div>
      <div class="vr-datepop-week">
        {weekdays.map((w) => (
          <span key={w} title={w}>
            {w.slice(0, 2)}
          </span>
        ))}
      </div>
      <div class="vr-datepop-grid" role="grid" aria-label="Days" tabIndex={-1} ref={gridRef}>
        {days.map((d) => {
          const classes = [
            partsOfDay(d).month !== month ? 'vr-other' : '',
            d === selected ? 'vr-selected' : '',
            d === today ? 'vr-today' : '',
            d === focus ? 'vr-focused' : '',
          ].join(' ');
          return (
            <button
              type="button"
              key={d}
              class={classes}
              tabIndex={-1}
              aria-label={isoOfDay(d)}
              aria-selected={d === selected}
              onClick={() => props.onPick(isoOfDay(d))}
            >
              {partsOfDay(d).date}
            </button>
          );
        })}
      </div>
      <div class="vr-datepop-foot">
        <button type="button" class="vr-link" onClick={() => props.onPick(isoOfDay(today))}>
          Today
        </button>
      </div>
    </div>,
    popupRoot(props.anchor),
  );
}
