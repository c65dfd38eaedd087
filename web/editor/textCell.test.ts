import { describe, expect, it } from 'vitest';
import { editStartForKey } from './textCell';

const press = (
  key: string,
  mods: { shift?: boolean; alt?: boolean; ctrl?: boolean; meta?: boolean } = {},
) => ({
  key,
  shiftKey: !!mods.shift,
  altKey: !!mods.alt,
  ctrlKey: !!mods.ctrl,
  metaKey: !!mods.meta,
});
const text = {};
const dated = { chooser: 'date' as const };
const check = { onToggle: () => undefined };

describe('a key on a cell at rest', () => {
  it.each([
    { why: 'F2 starts an edit', key: press('F2'), cell: text, start: 'keys' },
    { why: 'Shift+F2 is the details command', key: press('F2', { shift: true }), cell: text, start: null },
    { why: 'Enter starts an edit', key: press('Enter'), cell: text, start: 'keys' },
    { why: 'Shift+Enter moves up instead', key: press('Enter', { shift: true }), cell: text, start: null },
    { why: 'a letter is typed into the field', key: press('P', { shift: true }), cell: text, start: 'typed' },
    { why: 'a digit is typed into a date field', key: press('0'), cell: dated, start: 'typed' },
    { why: 'Space is typed into a text field', key: press(' '), cell: text, start: 'typed' },
    { why: 'Space turns a check box over', key: press(' '), cell: check, start: 'toggle' },
    { why: 'a letter does nothing to a check box', key: press('x'), cell: check, start: null },
    { why: 'Enter makes a check box field', key: press('Enter'), cell: check, start: 'keys' },
    {
      why: 'Alt+Down opens a chooser',
      key: press('ArrowDown', { alt: true }),
      cell: dated,
      start: 'chooser',
    },
    {
      why: 'Alt+Down without a chooser does nothing',
      key: press('ArrowDown', { alt: true }),
      cell: text,
      start: null,
    },
    { why: 'a shortcut is not typed', key: press('z', { ctrl: true }), cell: text, start: null },
    { why: 'a Mac shortcut is not typed', key: press('c', { meta: true }), cell: text, start: null },
    { why: 'an arrow moves, not edits', key: press('ArrowDown'), cell: text, start: null },
    { why: 'Delete is the delete command', key: press('Delete'), cell: text, start: null },
  ])('$why', ({ key, cell, start }) => {
    expect(editStartForKey(key, cell)).toBe(start);
  });
});
