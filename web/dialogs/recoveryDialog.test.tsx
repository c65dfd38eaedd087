// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RecoveryDialog, type RecoveryDialogProps } from './RecoveryDialog';
import { recoveryTimeText } from './recoveryTime';

describe('recoveryTimeText', () => {
  const now = new Date(2024, 4, 1, 16, 30);
  it.each([
    ['earlier today', new Date(2024, 4, 1, 9, 5).toISOString(), 'today at 09:05 AM'],
    ['another day this year', new Date(2024, 3, 28, 14, 0).toISOString(), 'Apr 28 at 02:00 PM'],
    ['a day of another year', new Date(2023, 11, 31, 23, 59).toISOString(), 'Dec 31, 2023 at 11:59 PM'],
    ['a time that does not read', 'yesterday-ish', 'yesterday-ish'],
  ])('words %s', (_label, iso, words) => {
    expect(recoveryTimeText(iso, now, 'en-US')).toBe(words);
  });
});

describe('RecoveryDialog', () => {
  let root: HTMLElement;
  beforeEach(() => {
    root = document.createElement('div');
    document.body.append(root);
  });
  afterEach(() => {
    act(() => render(null, root));
    document.body.innerHTML = '';
  });

  const base: RecoveryDialogProps = {
    open: true,
    fileName: 'site.xml',
    info: { writtenAt: new Date(2024, 4, 1, 9, 5).toISOString(), sizeBytes: 200 },
    fromWorkspace: false,
    onRecover: () => undefined,
    onDiscard: () => undefined,
    onLater: () => undefined,
    now: new Date(2024, 4, 1, 16, 30),
    locale: 'en-US',
  };
  const show = (props: Partial<RecoveryDialogProps> = {}) =>
    act(() => render(<RecoveryDialog {...base} {...props} />, root));
  const texts = (selector: string) => [...root.querySelectorAll(selector)].map((e) => e.textContent);

  it.each([
    [
      'a file',
      {},
      'Recover unsaved changes to site.xml?',
      'Vendrix Schedule kept a copy of this schedule today at 09:05 AM with changes that were never saved. Recover them to carry on where you left off, or discard the copy and open the file as it is on disk.',
      'Recovered changes are not saved until you save them.',
    ],
    [
      'a workspace plan, with no time known',
      { fileName: 'Tower', fromWorkspace: true, info: null },
      'Recover unsaved changes to Tower?',
      'Vendrix Schedule kept a copy of this schedule with changes that were never sent to Vendrix. Recover them to carry on where you left off, or discard the copy and keep the project as it is in Vendrix.',
      'Recovered changes are not in Vendrix until you update the project.',
    ],
  ])('asks about %s', (_label, props, title, question, note) => {
    show(props);
    expect(texts('.vr-panel-title')).toEqual([title]);
    expect(texts('.vr-panel-body > p')).toEqual([question, note]);
    expect(texts('.vr-panel-actions button')).toEqual(['Discard the copy', 'Recover changes']);
    expect(document.activeElement?.textContent).toBe('Recover changes');
  });

  it('answers with its buttons, and Escape means later', () => {
    const onRecover = vi.fn();
    const onDiscard = vi.fn();
    const onLater = vi.fn();
    show({ onRecover, onDiscard, onLater });
    const [discard, recover] = root.querySelectorAll<HTMLButtonElement>('.vr-panel-actions button');
    act(() => recover!.click());
    act(() => discard!.click());
    act(() => {
      document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    });
    expect([onRecover.mock.calls.length, onDiscard.mock.calls.length, onLater.mock.calls.length]).toEqual([
      1, 1, 1,
    ]);
  });
});
