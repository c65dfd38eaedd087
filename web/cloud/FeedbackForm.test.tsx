// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { describe, expect, it, vi } from 'vitest';
import { FeedbackApiError } from './feedback';
import { FeedbackForm } from './FeedbackForm';
import { usePreactRoot } from '../testing/preactRoot';

const root = usePreactRoot();

function show(onSend: (draft: unknown) => Promise<void>) {
  const onClose = vi.fn();
  const onEmailInstead = vi.fn();
  act(() =>
    render(<FeedbackForm onSend={onSend} onClose={onClose} onEmailInstead={onEmailInstead} />, root()),
  );
  return { onClose, onEmailInstead };
}

function type(selector: string, value: string) {
  const field = root().querySelector<HTMLInputElement | HTMLTextAreaElement>(selector)!;
  act(() => {
    field.value = value;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

const errors = () => [...root().querySelectorAll('.vr-error-text')].map((e) => e.textContent);
/** Submits and lets the send settle (its answer arrives a few turns later). */
async function submit() {
  await act(async () => {
    root()
      .querySelector('form')!
      .dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }));
  });
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

describe('FeedbackForm', () => {
  it('says what is missing only after a first try, and sends nothing until it is there', async () => {
    const onSend = vi.fn(async () => undefined);
    show(onSend);
    expect(document.activeElement?.getAttribute('placeholder')).toBe('Sum it up in a few words');
    expect(errors()).toEqual([]);
    await submit();
    expect(errors()).toEqual(['Give it a short title.', 'Add a little detail so we can act on it.']);
    expect(root().querySelector('input')!.getAttribute('aria-invalid')).toBe('true');
    expect(onSend).not.toHaveBeenCalled();
  });

  it('sends the trimmed draft of the chosen kind, then thanks and closes with Done', async () => {
    const onSend = vi.fn(async () => undefined);
    const { onClose } = show(onSend);
    act(() => {
      const select = root().querySelector('select')!;
      select.value = 'FEATURE_REQUEST';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    type('input', '  Dark theme ');
    type('textarea', ' Please.\n');
    await submit();
    expect(onSend).toHaveBeenCalledWith({
      type: 'FEATURE_REQUEST',
      title: 'Dark theme',
      description: 'Please.',
    });
    expect(root().querySelector('[role=status] .vr-notice-title')?.textContent).toBe(
      'Thanks, that reached us.',
    );
    expect(document.activeElement?.textContent).toBe('Done');
    act(() => (document.activeElement as HTMLButtonElement).click());
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('keeps the draft and tells the service’s reason when sending fails', async () => {
    const onSend = vi.fn(async () => Promise.reject(new FeedbackApiError(429, null)));
    show(onSend);
    type('input', 'Title');
    type('textarea', 'Details');
    await submit();
    expect(root().querySelector('[role=alert]')?.textContent).toBe(
      'Too many messages for now. Try again later.',
    );
    expect(root().querySelector('input')!.value).toBe('Title');
    expect(root().querySelector('button[type=submit]')!.hasAttribute('disabled')).toBe(false);
  });

  it('offers the mail program instead, and Cancel closes', () => {
    const { onClose, onEmailInstead } = show(vi.fn(async () => undefined));
    const byText = (text: string) =>
      [...root().querySelectorAll('button')].find((b) => b.textContent === text)!;
    act(() => byText('Email us instead').click());
    act(() => byText('Cancel').click());
    expect(onEmailInstead).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
