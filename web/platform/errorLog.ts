// A small record of the last errors, kept in the web view's local storage so that it
// outlives the page and the process; the crash screen and the settings dialog show it.

export type ErrorKind = 'error' | 'unhandledrejection' | 'render';

export interface ErrorLogEntry {
  at: string;
  kind: ErrorKind;
  message: string;
  stack?: string;
}

export const ERROR_LOG_KEY = 'vendrix-tasks:errors';
export const MAX_ERROR_LOG_ENTRIES = 5;
export const MAX_ERROR_MESSAGE_LENGTH = 1000;
export const MAX_ERROR_STACK_LENGTH = 4000;

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    // Reading `localStorage` itself throws where storage is blocked.
    return null;
  }
}

function isEntry(value: unknown): value is ErrorLogEntry {
  if (typeof value !== 'object' || value === null) return false;
  const entry = value as Record<string, unknown>;
  return typeof entry.message === 'string' && typeof entry.at === 'string';
}

export function readErrorLog(): ErrorLogEntry[] {
  try {
    const text = storage()?.getItem(ERROR_LOG_KEY);
    if (!text) return [];
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? parsed.filter(isEntry) : [];
  } catch {
    return [];
  }
}

export function writeErrorLog(entries: ErrorLogEntry[]): void {
  try {
    storage()?.setItem(ERROR_LOG_KEY, JSON.stringify(entries));
  } catch {
    // Full or blocked storage loses the entry; logging must never fail the page.
  }
}

export function appendErrorLog(kind: ErrorKind, message: unknown, stack?: unknown): void {
  const entry: ErrorLogEntry = {
    at: new Date().toISOString(),
    kind,
    message: String(message).slice(0, MAX_ERROR_MESSAGE_LENGTH),
  };
  if (stack !== undefined && stack !== null) entry.stack = String(stack).slice(0, MAX_ERROR_STACK_LENGTH);
  const log = readErrorLog();
  const newest = log[0];
  // An error that keeps firing would otherwise push everything else out of the log.
  if (newest && newest.kind === kind && newest.message === entry.message) return;
  writeErrorLog([entry, ...log].slice(0, MAX_ERROR_LOG_ENTRIES));
}

export interface ErrorDescription {
  message: string;
  stack?: string;
}

export function describeError(value: unknown): ErrorDescription {
  if (value instanceof Error) {
    const description: ErrorDescription = { message: `${value.name}: ${value.message}` };
    if (value.stack) description.stack = value.stack;
    return description;
  }
  if (typeof value === 'string') return { message: value };
  try {
    const json = JSON.stringify(value);
    if (json) return { message: json };
  } catch {
    // Cyclic or otherwise unserializable: fall through to the plain text form.
  }
  return { message: String(value) };
}

function append(kind: ErrorKind, description: ErrorDescription): void {
  appendErrorLog(kind, description.message, description.stack);
}

/** Records uncaught errors and unhandled rejections; answers the function that stops it. */
export function startErrorCapture(target: Window = window): () => void {
  const onError = (event: ErrorEvent) => {
    if (event.error !== undefined && event.error !== null) append('error', describeError(event.error));
    else append('error', { message: event.message || 'Unknown error' });
  };
  const onRejection = (event: PromiseRejectionEvent) =>
    append('unhandledrejection', describeError(event.reason));
  target.addEventListener('error', onError);
  target.addEventListener('unhandledrejection', onRejection);
  return () => {
    target.removeEventListener('error', onError);
    target.removeEventListener('unhandledrejection', onRejection);
  };
}

export function errorLogReport(entries: ErrorLogEntry[] = readErrorLog()): string {
  if (entries.length === 0) return 'No errors recorded.';
  return entries
    .map((entry) => {
      const line = `[${entry.at}] (${entry.kind}) ${entry.message}`;
      return entry.stack ? `${line}\n${entry.stack}` : line;
    })
    .join('\n\n');
}
