// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  appendErrorLog,
  describeError,
  ERROR_LOG_KEY,
  errorLogReport,
  readErrorLog,
  startErrorCapture,
  writeErrorLog,
} from './errorLog';

beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

/** Local storage with room for `characters` of text in all; a write past that throws as a full one does. */
function storageWithRoom(characters: number) {
  const items = new Map<string, string>();
  const used = (except: string) =>
    [...items].reduce((n, [key, value]) => (key === except ? n : n + key.length + value.length), 0);
  return {
    refused: 0,
    get length() {
      return items.size;
    },
    key: (index: number) => [...items.keys()][index] ?? null,
    getItem: (key: string) => items.get(key) ?? null,
    setItem(key: string, value: string) {
      if (used(key) + key.length + String(value).length > characters) {
        this.refused += 1;
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      }
      items.set(key, String(value));
    },
    removeItem: (key: string) => void items.delete(key),
    clear: () => items.clear(),
  };
}

function fireError(init: ErrorEventInit) {
  window.dispatchEvent(new ErrorEvent('error', init));
}

function fireRejection(reason: unknown) {
  const event = new Event('unhandledrejection') as Event & { reason: unknown };
  Object.defineProperty(event, 'reason', { value: reason });
  window.dispatchEvent(event);
}

describe('appendErrorLog', () => {
  it('keeps the five newest entries, newest first', () => {
    for (let i = 1; i <= 6; i += 1) appendErrorLog('error', `failure ${i}`);
    expect(readErrorLog().map((entry) => entry.message)).toEqual([
      'failure 6',
      'failure 5',
      'failure 4',
      'failure 3',
      'failure 2',
    ]);
  });

  it('logs a repeat of the newest entry once, keeping its first time', () => {
    vi.useFakeTimers({ now: new Date('2024-05-01T10:00:00Z'), toFake: ['Date'] });
    appendErrorLog('error', 'same');
    vi.setSystemTime(new Date('2024-05-01T11:00:00Z'));
    appendErrorLog('error', 'same');
    vi.useRealTimers();
    expect(readErrorLog()).toEqual([{ at: '2024-05-01T10:00:00.000Z', kind: 'error', message: 'same' }]);
  });

  it('logs the same message again under another kind or after another error', () => {
    appendErrorLog('error', 'same');
    appendErrorLog('render', 'same');
    appendErrorLog('error', 'other');
    appendErrorLog('error', 'same');
    expect(readErrorLog().map((e) => `${e.kind}:${e.message}`)).toEqual([
      'error:same',
      'error:other',
      'render:same',
      'error:same',
    ]);
  });

  it('cuts the message to 1,000 and the stack to 4,000 characters', () => {
    appendErrorLog('error', 'm'.repeat(5000), 's'.repeat(9000));
    const [entry] = readErrorLog();
    expect(entry?.message).toBe('m'.repeat(1000));
    expect(entry?.stack).toBe('s'.repeat(4000));
  });

  it('keeps a stack only when one was given', () => {
    appendErrorLog('render', 'no stack', null);
    appendErrorLog('render', 'empty stack', '');
    expect(readErrorLog()).toEqual([
      { at: expect.any(String), kind: 'render', message: 'empty stack', stack: '' },
      { at: expect.any(String), kind: 'render', message: 'no stack' },
    ]);
  });

  it('drops an entry that full storage refuses and keeps the log it had', () => {
    const storage = storageWithRoom(300);
    vi.stubGlobal('localStorage', storage);
    appendErrorLog('error', 'first');
    appendErrorLog('render', 'second');
    const kept = storage.getItem(ERROR_LOG_KEY);
    expect(kept).not.toBeNull();

    expect(() => appendErrorLog('error', 'x'.repeat(400))).not.toThrow();
    expect(() => writeErrorLog([{ at: 't', kind: 'error', message: 'y'.repeat(400) }])).not.toThrow();
    expect(storage.refused).toBe(2);
    expect(storage.getItem(ERROR_LOG_KEY)).toBe(kept);
    expect(readErrorLog().map((e) => `${e.kind}:${e.message}`)).toEqual(['render:second', 'error:first']);

    // An entry that fits is logged again afterwards.
    appendErrorLog('error', 'third');
    expect(readErrorLog().map((e) => e.message)).toEqual(['third', 'second', 'first']);
  });

  it('logs nothing and fails nothing where storage refuses every write', () => {
    const storage = storageWithRoom(0);
    vi.stubGlobal('localStorage', storage);
    expect(() => appendErrorLog('error', 'lost')).not.toThrow();
    expect(() => writeErrorLog([])).not.toThrow();
    expect(storage.refused).toBe(2);
    expect(readErrorLog()).toEqual([]);
  });
});

describe('readErrorLog', () => {
  it.each([
    ['missing', null],
    ['empty', ''],
    ['not JSON', '{oops'],
    ['not an array', '{"at":"x","message":"y"}'],
  ])('a %s log reads as empty and reports "No errors recorded."', (_name, stored) => {
    if (stored !== null) localStorage.setItem(ERROR_LOG_KEY, stored);
    expect(readErrorLog()).toEqual([]);
    expect(errorLogReport()).toBe('No errors recorded.');
  });

  it('keeps only entries with a text message and a text time', () => {
    localStorage.setItem(
      ERROR_LOG_KEY,
      JSON.stringify([
        { at: 't1', kind: 'error', message: 'kept' },
        { at: 't2', kind: 'error', message: 42 },
        { kind: 'error', message: 'no time' },
        'text',
        null,
      ]),
    );
    expect(readErrorLog()).toEqual([{ at: 't1', kind: 'error', message: 'kept' }]);
  });
});

describe('describeError', () => {
  it.each([
    ['a text', 'plain', { message: 'plain' }],
    ['a number', 42, { message: '42' }],
    ['an object', { code: 7 }, { message: '{"code":7}' }],
    ['undefined', undefined, { message: 'undefined' }],
    ['a symbol', Symbol('s'), { message: 'Symbol(s)' }],
  ])('describes %s', (_name, value, expected) => {
    expect(describeError(value)).toEqual(expected);
  });

  it('describes a cyclic value by its plain text form', () => {
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    expect(describeError(cyclic)).toEqual({ message: '[object Object]' });
  });

  it('describes an Error by its name and message, with its stack', () => {
    const error = new TypeError('x');
    expect(describeError(error)).toEqual({ message: 'TypeError: x', stack: error.stack });
  });
});

describe('startErrorCapture', () => {
  it('records uncaught errors and rejections until stopped', () => {
    const stop = startErrorCapture(window);
    const typeError = new TypeError('x');
    fireRejection('plain reason');
    fireRejection(typeError);
    fireError({ error: new RangeError('too far'), message: 'ignored' });
    fireError({ message: 'Script error.' });
    fireError({});
    stop();
    fireError({ message: 'after stop' });

    expect(readErrorLog().map(({ kind, message, stack }) => ({ kind, message, stack }))).toEqual([
      { kind: 'error', message: 'Unknown error', stack: undefined },
      { kind: 'error', message: 'Script error.', stack: undefined },
      { kind: 'error', message: 'RangeError: too far', stack: expect.stringContaining('too far') },
      { kind: 'unhandledrejection', message: 'TypeError: x', stack: typeError.stack },
      { kind: 'unhandledrejection', message: 'plain reason', stack: undefined },
    ]);
  });
});

describe('errorLogReport', () => {
  it('writes one paragraph per entry with its stack under it', () => {
    const report = errorLogReport([
      { at: '2024-05-01T10:00:00.000Z', kind: 'render', message: 'Error: draw', stack: 'at A\nat B' },
      { at: '2024-05-01T09:00:00.000Z', kind: 'error', message: 'boom' },
    ]);
    expect(report).toBe(
      '[2024-05-01T10:00:00.000Z] (render) Error: draw\nat A\nat B\n\n[2024-05-01T09:00:00.000Z] (error) boom',
    );
  });
});
