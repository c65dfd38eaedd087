// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { describe, expect, it } from 'vitest';
import { usePreactRoot } from '../testing/preactRoot';
import { CellInput } from './cells';

const root = usePreactRoot();
const field = () => root().querySelector('input')!;
// A render without flushing effects: what the frame after it would show.
const draw = (value: string, onCommit: (text: string) => boolean | void = () => undefined) =>
  render(<CellInput value={value} ariaLabel="Name of task 1" onCommit={onCommit} />, root());

// Types `text` into the field and leaves it, which commits.
const typeAndLeave = (text: string) =>
  act(() => {
    field().focus();
    field().value = text;
    field().dispatchEvent(new Event('input', { bubbles: true }));
    field().dispatchEvent(new Event('blur'));
  });

describe('a table text cell', () => {
  it('shows a new value from the plan in the same render', () => {
    act(() => draw('Design'));
    draw('Build');
    expect(field().value).toBe('Build');
  });

  it('keeps a committed text until the plan answers, then shows the answer', () => {
    act(() => draw('Design'));
    typeAndLeave('Build ');
    expect(field().value).toBe('Build');
    draw('Design');
    expect(field().value).toBe('Build');
    draw('Build it');
    expect(field().value).toBe('Build it');
  });

  it.each([
    ['once the answer was drawn', true],
    ['in renders back to back', false],
  ])('shows the value an undo restores after the answer, %s', (_label, settled) => {
    act(() => draw('Design'));
    typeAndLeave('Build');
    if (settled) act(() => draw('Build'));
    else draw('Build');
    expect(field().value).toBe('Build');
    draw('Design');
    expect(field().value).toBe('Design');
  });

  it('shows the plan value again when the commit is refused', () => {
    act(() => draw('Design', () => false));
    act(() => {
      field().value = 'x';
      field().dispatchEvent(new Event('input', { bubbles: true }));
      field().dispatchEvent(new Event('blur'));
    });
    expect(field().value).toBe('Design');
  });
});
