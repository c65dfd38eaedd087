// The date cells: a date field with a calendar popover. A date typed digit by
// digit passes through dates that are whole but not meant ("01" on the way to
// "15"), so the field commits only on Enter or when it is left, and only a
// whole, valid date: never while the user is still typing.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { ScheduleCore } from '../core/bridge';
import { dayOfIso, isoOfDay, readTypedDate, today as todayOf } from '../core/days';
import { addMonthsClamped, monthGrid, monthLabel, yearMonthOf } from '../core/views';
import { ChooserButton, moveOnKey, stop } from './cellParts';
import { placeBelow, placedStyle, Popup } from './popups';

/** A whole date of a real day of 1970 or later, as the cell commits it; else null. */
export function completeDate(text: string): string | null {
  const date = readTypedDate(text);
  return date !== null && Number(date.slice(0, 4)) >= 1970 ? date : null;
}

// The page's short numeric date, as a date field writes its value (en-US "01/07/2003").
const fieldDate = new Intl.DateTimeFormat(undefined, {
  year: 'numeric',
  month: '2-digit',
  day: '2-digit',
  timeZone: 'UTC',
});

/** A date cell's text at rest: its date as the date field shows it, or nothing. */
export function dateFieldText(iso: string): string {
  const day = iso ? dayOfIso(iso) : null;
  return day === null ? '' : fieldDate.format(day * 86_400_000);
}

export interface DateCellInputProps {
  core: ScheduleCore;
  iso: string;
  label: string;
  chooseLabel: string;
  clearable: boolean;
  onSelect(): void;
  onDate(date: string): void;
  notify(message: string): void;
  /** The field takes the focus as it mounts (an edit started on its cell). */
  takeCaret?: boolean;
  /** The calendar opens with the field. */
  initiallyOpen?: boolean;
}

export function DateCellInput(props: DateCellInputProps) {
  const field = useRef<HTMLInputElement>(null);
  const typed = useRef(false);
  const escaped = useRef(false);
  const [open, setOpen] = useState(false);
  const cell = useRef<HTMLSpanElement>(null);

  // The field shows a date, or nothing at all (see "data-empty" in editor.css).
  const display = (value: string) => {
    const el = field.current;
    if (!el) return;
    // Writing a date field's value costs a layout of its parts: only a change is written.
    if (el.value !== value) el.value = value;
    el.toggleAttribute('data-empty', value === '');
  };
  useLayoutEffect(() => {
    if (!typed.current) display(props.iso);
  }, [props.iso]);
  useLayoutEffect(() => {
    if (props.takeCaret) field.current?.focus();
    if (props.initiallyOpen) setOpen(true);
  }, []);

  const show = (value: string) => {
    typed.current = false;
    display(value);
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
          core={props.core}
          anchor={cell.current}
          value={field.current?.value || props.iso}
          onPick={(date) => {
            setOpen(false);
            commit(date);
            field.current?.focus();
          }}
          onClose={() => {
            setOpen(false);
            field.current?.focus();
          }}
        />
      )}
    </span>
  );
}

const weekdays = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];

/** The focused day moved by whole days (a text that does not read stays). */
function addDays(ymd: string, n: number): string {
  const day = dayOfIso(ymd);
  return day === null ? ymd : isoOfDay(day + n);
}

export function DatePopover(props: {
  core: ScheduleCore;
  anchor: HTMLElement;
  value: string;
  onPick(date: string): void;
  onClose(): void;
}) {
  const { core } = props;
  const ref = useRef<HTMLDivElement>(null);
  const gridRef = useRef<HTMLDivElement>(null);
  const today = isoOfDay(todayOf());
  const [focus, setFocus] = useState(dayOfIso(props.value) === null ? today : props.value);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const focusRef = useRef(focus);
  focusRef.current = focus;
  const shown = yearMonthOf(core, focus, today);
  const days = monthGrid(core, shown);

  useLayoutEffect(() => {
    const el = ref.current!;
    setPlace(placeBelow(props.anchor.getBoundingClientRect(), el.offsetWidth, el.offsetHeight, 4));
    gridRef.current?.focus({ preventScroll: true });
  }, []);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const f = focusRef.current;
      const moves: Record<string, () => string> = {
        ArrowLeft: () => addDays(f, -1),
        ArrowRight: () => addDays(f, 1),
        ArrowUp: () => addDays(f, -7),
        ArrowDown: () => addDays(f, 7),
        PageUp: () => addMonthsClamped(core, f, -1),
        PageDown: () => addMonthsClamped(core, f, 1),
      };
      if (moves[e.key]) setFocus(moves[e.key]!());
      else if (e.key === 'Enter' || e.key === ' ') props.onPick(f);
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

  return (
    <Popup near={props.anchor}>
      <div
        ref={ref}
        class="vr-datepop"
        data-cell-popup=""
        role="dialog"
        aria-label="Choose a date"
        data-testid="date-popover"
        style={placedStyle(place)}
      >
        <div class="vr-datepop-head">
          <button
            type="button"
            aria-label="Previous month"
            onClick={() => setFocus(addMonthsClamped(core, focus, -1))}
          >
            ‹
          </button>
          <span aria-live="polite">{monthLabel(core, shown)}</span>
          <button
            type="button"
            aria-label="Next month"
            onClick={() => setFocus(addMonthsClamped(core, focus, 1))}
          >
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
              d.inMonth ? '' : 'vr-other',
              d.ymd === props.value ? 'vr-selected' : '',
              d.ymd === today ? 'vr-today' : '',
              d.ymd === focus ? 'vr-focused' : '',
            ].join(' ');
            return (
              <button
                type="button"
                key={d.ymd}
                class={classes}
                tabIndex={-1}
                aria-label={d.ymd}
                aria-selected={d.ymd === props.value}
                onClick={() => props.onPick(d.ymd)}
              >
                {d.day}
              </button>
            );
          })}
        </div>
        <div class="vr-datepop-foot">
          <button type="button" class="vr-link-btn" onClick={() => props.onPick(today)}>
            Today
          </button>
        </div>
      </div>
    </Popup>
  );
}
