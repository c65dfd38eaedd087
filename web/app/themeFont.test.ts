import { afterEach, describe, expect, it, vi } from 'vitest';
import { THEME_FONT_FAMILY, THEME_FONT_WAIT_MS, themeFontReady } from './themeFont';

type Load = () => Promise<unknown>;

// A document with one style sheet link (in or not yet in) and a font set whose load
// answers as the case says; it records when the load was asked for.
function fakeDocument(sheetIn: boolean, load: Load) {
  const link = Object.assign(new EventTarget(), { sheet: sheetIn ? {} : null });
  const asked: string[] = [];
  const doc = {
    querySelectorAll: (selector: string) => (selector === 'link[rel="stylesheet"]' ? [link] : []),
    fonts: {
      load: (font: string) => {
        asked.push(font);
        return load();
      },
    },
  };
  return { doc: doc as unknown as Document, link, asked };
}

async function settledWithin(promise: Promise<void>, ms: number): Promise<boolean> {
  let settled = false;
  void promise.then(() => (settled = true));
  await vi.advanceTimersByTimeAsync(ms);
  return settled;
}

describe('themeFontReady', () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    ['the face loads', () => Promise.resolve([{}])],
    ['the face fails to load', () => Promise.reject(new Error('network'))],
    ['no face matches', () => Promise.resolve([])],
  ] as [string, Load][])('resolves at once when %s', async (_, load) => {
    vi.useFakeTimers();
    const { doc, asked } = fakeDocument(true, load);
    expect(await settledWithin(themeFontReady(doc), 0)).toBe(true);
    expect(asked).toEqual([`1em "${THEME_FONT_FAMILY}"`]);
  });

  it('shows the screen with a fallback once the wait is over when the face never answers', async () => {
    vi.useFakeTimers();
    const { doc } = fakeDocument(true, () => new Promise(() => {}));
    const ready = themeFontReady(doc);
    expect(await settledWithin(ready, THEME_FONT_WAIT_MS - 1)).toBe(false);
    expect(await settledWithin(ready, 1)).toBe(true);
  });

  it.each(['load', 'error'])(
    'asks for the face only once a pending style sheet has its %s',
    async (event) => {
      vi.useFakeTimers();
      const { doc, link, asked } = fakeDocument(false, () => Promise.resolve([{}]));
      const ready = themeFontReady(doc);
      expect(await settledWithin(ready, 10)).toBe(false);
      expect(asked).toEqual([]);
      link.dispatchEvent(new Event(event));
      expect(await settledWithin(ready, 0)).toBe(true);
      expect(asked).toHaveLength(1);
    },
  );

  it('resolves at once on a page without the font loading interface', async () => {
    vi.useFakeTimers();
    expect(await settledWithin(themeFontReady({} as Document), 0)).toBe(true);
    expect(await settledWithin(themeFontReady(undefined), 0)).toBe(true);
  });
});
