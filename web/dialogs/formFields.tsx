// The fields the editing dialogs share: a label over its control with a problem under it,
// a date field that sends only whole dates, and a text field that keeps a draft and
// commits it on Enter, on leaving it, or when its dialog closes.
import { createContext, type ComponentChildren } from 'preact';
import { useContext, useEffect, useId, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { completeDate } from '../editor/dateCell';

/**
 * Fields that save when their dialog closes register here; the dialog calls every one
 * before it closes, unless it was cancelled.
 */
export interface CloseFlush {
  register(flush: () => void): () => void;
}

export const CloseFlushContext = createContext<CloseFlush | null>(null);

/** The flushes of one dialog, run in the order the fields registered. */
export function createCloseFlush(): CloseFlush & { flushAll(): void } {
  const flushes = new Set<() => void>();
  return {
    register(flush) {
      flushes.add(flush);
      return () => flushes.delete(flush);
    },
    flushAll() {
      for (const flush of [...flushes]) flush();
    },
  };
}

/** Registers a field's commit with the dialog around it for as long as the field lives. */
export function useFlushOnClose(flush: () => void): void {
  const context = useContext(CloseFlushContext);
  const latest = useRef(flush);
  latest.current = flush;
  useEffect(() => context?.register(() => latest.current()), [context]);
}

/**
 * The field's text after `sanitize`: characters it drops are taken out of the field at
 * once, and the caret moves left by as many.
 */
export function sanitized(field: HTMLInputElement, sanitize: (text: string) => string): string {
  const typed = field.value;
  const clean = sanitize(typed);
  if (clean !== typed) {
    const caret = (field.selectionStart ?? typed.length) - (typed.length - clean.length);
    field.value = clean;
    field.setSelectionRange(caret, caret);
  }
  return clean;
}

export interface FormFieldProps {
  label: string;
  /** The id of the control the label names. */
  htmlFor: string;
  problem?: string | null;
  /** A note under the control ("Mixed" while the selected tasks differ). */
  note?: string | null;
  wide?: boolean;
  children: ComponentChildren;
}

export function FormField({ label, htmlFor, problem, note, wide, children }: FormFieldProps) {
  return (
    <div class={wide ? 'vr-form-field vr-form-wide' : 'vr-form-field'}>
      <label class="vr-form-label" for={htmlFor}>
        {label}
      </label>
      {children}
      {note && <span class="vr-form-mixed">{note}</span>}
      {problem && (
        <span class="vr-form-problem" role="status">
          {problem}
        </span>
      )}
    </div>
  );
}

export interface DateFieldProps {
  id?: string;
  /** YYYY-MM-DD, or empty. */
  value: string;
  ariaLabel?: string;
  disabled?: boolean;
  autofocus?: boolean;
  /** A whole date (of 1970 or later), or "" when the field was emptied. */
  onDate(date: string): void;
}

/**
 * A date field. A date typed digit by digit passes through whole dates that are not meant
 * (year 0002 on the way to 2025), so what is typed is sent only on Enter or when the field
 * is left; a date picked with the mouse is sent at once. Anything but a whole date, or an
 * emptied field, sends nothing.
 */
export function DateField({ id, value, ariaLabel, disabled, autofocus, onDate }: DateFieldProps) {
  const field = useRef<HTMLInputElement>(null);
  const typed = useRef(false);
  // An empty field is marked so that it shows no date while it is not being typed in
  // (see "data-empty" in editing.css): WebKit fills an empty field's parts with today.
  const markEmpty = () => field.current?.toggleAttribute('data-empty', field.current.value === '');
  useLayoutEffect(() => {
    if (!typed.current && field.current) field.current.value = value;
    markEmpty();
  }, [value]);
  const send = () => {
    typed.current = false;
    const text = field.current?.value ?? '';
    if (text === value) return;
    if (text === '') onDate('');
    else if (completeDate(text)) onDate(text);
  };
  return (
    <input
      ref={field}
      id={id}
      type="date"
      class="vr-field"
      min="1970-01-01"
      defaultValue={value}
      aria-label={ariaLabel}
      disabled={disabled}
      {...(autofocus ? { 'data-autofocus': '' } : {})}
      onKeyDown={(event) => {
        if (event.key === 'Enter') {
          event.preventDefault();
          send();
        } else if (event.key.length === 1 || event.key === 'Backspace' || event.key === 'Delete') {
          typed.current = true;
        }
      }}
      onInput={markEmpty}
      onChange={() => {
        if (!typed.current) send();
      }}
      onBlur={() => {
        if (typed.current) send();
        markEmpty();
      }}
    />
  );
}

/**
 * What a field holds while the user types: it follows `value` whenever that changes, and
 * it remembers what was last sent, so that leaving the field and then closing the dialog
 * sends it once.
 */
export function useDraft(value: string, onValueChanged?: () => void) {
  const [text, setText] = useState(value);
  const latest = useRef(value);
  const sent = useRef<string | null>(null);
  useEffect(() => {
    setText(value);
    latest.current = value;
    sent.current = null;
    onValueChanged?.();
  }, [value]);
  return {
    text,
    set(next: string) {
      latest.current = next;
      setText(next);
    },
    /** The text typed last, also before the page drew it. */
    latest: () => latest.current,
    wasSent: (typed: string) => sent.current === typed,
    markSent(typed: string) {
      sent.current = typed;
    },
  };
}

export interface DetailsTextFieldProps {
  label: string;
  value: string;
  inputMode?: 'decimal' | 'text';
  sanitize?: (text: string) => string;
  /** The trimmed draft, when it differs from value: answers a problem to show, or null. */
  commit(text: string): string | null;
  wide?: boolean;
}

/**
 * A text field with a draft that follows its value. Enter, leaving the field or the dialog
 * closing commits the trimmed draft when it differs; a problem shows under the field,
 * marks it invalid and sends nothing.
 */
export function DetailsTextField({ label, value, inputMode, sanitize, commit, wide }: DetailsTextFieldProps) {
  const id = useId();
  const [problem, setProblem] = useState<string | null>(null);
  const draft = useDraft(value, () => setProblem(null));
  const send = () => {
    const text = draft.latest().trim();
    if (text === value || draft.wasSent(text)) return;
    const found = commit(text);
    if (!found) draft.markSent(text);
    setProblem(found);
  };
  useFlushOnClose(send);
  return (
    <FormField label={label} htmlFor={id} problem={problem} wide={wide}>
      <input
        id={id}
        class="vr-field"
        value={draft.text}
        inputMode={inputMode}
        aria-invalid={problem ? 'true' : undefined}
        spellcheck={false}
        autocomplete="off"
        onInput={(event) => {
          draft.set(sanitize ? sanitized(event.currentTarget, sanitize) : event.currentTarget.value);
        }}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            send();
          }
        }}
        onBlur={send}
      />
    </FormField>
  );
}
