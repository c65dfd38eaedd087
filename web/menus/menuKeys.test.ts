import { describe, expect, it } from 'vitest';
import {
  accessLetter,
  firstEnabled,
  isPrintableKey,
  lastEnabled,
  menuForAccessKey,
  neighbourMenu,
  stepEnabled,
  typeAhead,
} from './menuKeys';
import type { MenuEntry } from './menuModel';

const run = () => undefined;
const item = (label: string, disabled = false): MenuEntry => ({
  kind: 'item',
  id: label,
  label,
  disabled,
  run,
});

// 0 Open, 1 (caption), 2 plan-1, 3 Save (disabled), 4 (sep), 5 Save a copy, 6 Close, 7 Print (disabled)
const file: MenuEntry[] = [
  item('Open…'),
  { kind: 'caption', id: 'recent', label: 'Recent' },
  item('plan-1.xml'),
  item('Save', true),
  { kind: 'sep', id: 'sep' },
  item('Save a copy…'),
  { kind: 'check', id: 'close', label: 'Close', checked: false, run },
  item('Print…', true),
];

describe('moving inside a menu', () => {
  it.each([
    { from: null, step: 1, to: 0, why: 'nothing focused: down starts at the first' },
    { from: null, step: -1, to: 6, why: 'nothing focused: up starts at the last enabled' },
    { from: 0, step: 1, to: 2, why: 'a caption is skipped' },
    { from: 2, step: 1, to: 5, why: 'a disabled entry and a separator are skipped' },
    { from: 6, step: 1, to: 0, why: 'down wraps past the disabled last entry' },
    { from: 0, step: -1, to: 6, why: 'up wraps to the last enabled entry' },
    { from: 3, step: 1, to: 0, why: 'from an entry that cannot hold the focus, down starts over' },
  ] as const)('$why', ({ from, step, to }) => {
    expect(stepEnabled(file, from, step)).toBe(to);
  });

  it('finds the first and last enabled entries, and none in a menu of disabled entries', () => {
    expect(firstEnabled(file)).toBe(0);
    expect(lastEnabled(file)).toBe(6);
    const off = [item('Compare', true), item('Check health', true)];
    expect(firstEnabled(off)).toBeNull();
    expect(lastEnabled(off)).toBeNull();
    expect(stepEnabled(off, null, 1)).toBeNull();
  });
});

describe('type-ahead', () => {
  it.each([
    { from: 0, char: 'p', to: 2, why: 'the next entry starting with the letter' },
    { from: 2, char: 'p', to: 2, why: 'a disabled match is passed over, wrapping back to the focused one' },
    { from: 0, char: 'S', to: 5, why: 'in any case, and not the disabled Save' },
    { from: 5, char: 'o', to: 0, why: 'wrapping to the top' },
    { from: null, char: 'c', to: 6, why: 'a check entry counts' },
    { from: 0, char: 'z', to: null, why: 'no entry starts with the letter' },
  ] as const)('$why', ({ from, char, to }) => {
    expect(typeAhead(file, from, char)).toBe(to);
  });

  it.each([
    { key: 'a', mods: {}, printable: true },
    { key: 'A', mods: {}, printable: true },
    { key: ' ', mods: {}, printable: false },
    { key: 'Enter', mods: {}, printable: false },
    { key: 'a', mods: { altKey: true }, printable: false },
    { key: 's', mods: { ctrlKey: true }, printable: false },
    { key: 's', mods: { metaKey: true }, printable: false },
  ])('"$key" with $mods types a character: $printable', ({ key, mods, printable }) => {
    expect(isPrintableKey({ key, ctrlKey: false, metaKey: false, altKey: false, ...mods })).toBe(printable);
  });
});

describe('access keys and the bar', () => {
  const menus = [{ label: 'File' }, { label: 'Edit' }, { label: 'View' }, { label: 'Plan' }];

  it.each([
    { key: 'f', code: 'KeyF', menu: 0 },
    { key: 'E', code: 'KeyE', menu: 1 },
    { key: 'v', code: 'KeyV', menu: 2 },
    // Alt changed the character (a layout's Alt+P): the physical key decides.
    { key: 'π', code: 'KeyP', menu: 3 },
    { key: 'Dead', code: 'KeyF', menu: 0 },
    { key: 'x', code: 'KeyX', menu: null },
    { key: 'Alt', code: 'AltLeft', menu: null },
  ])('Alt with "$key" ($code) opens menu $menu', ({ key, code, menu }) => {
    expect(menuForAccessKey(menus, { key, code })).toBe(menu);
  });

  it('takes the first letter of each label as its access letter', () => {
    expect(menus.map(accessLetter)).toEqual(['f', 'e', 'v', 'p']);
  });

  it.each([
    { index: 0, step: 1, to: 1 },
    { index: 3, step: 1, to: 0 },
    { index: 0, step: -1, to: 3 },
  ] as const)('from menu $index, step $step reaches $to', ({ index, step, to }) => {
    expect(neighbourMenu(4, index, step)).toBe(to);
  });
});
