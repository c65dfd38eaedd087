import { describe, expect, it } from 'vitest';
import type { HostPlatform } from '../platform/platform';
import {
  commandApplies,
  commandForKey,
  keyLabel,
  shortcutKeysFor,
  shortcutLabel,
  shortcutTable,
  type KeyCommand,
  type KeyPress,
} from './keys';

function press(spec: string, code?: string): KeyPress {
  const parts = spec.split('+');
  const key = parts.pop() === '' ? '+' : spec.slice(spec.lastIndexOf('+') + 1);
  const has = (name: string) => parts.includes(name);
  return {
    key,
    ...(code ? { code } : {}),
    ctrlKey: has('Ctrl'),
    metaKey: has('Meta'),
    altKey: has('Alt'),
    shiftKey: has('Shift'),
  };
}

describe('commandForKey', () => {
  const cases: [string, KeyCommand | null, string?][] = [
    ['Ctrl+z', 'undo'],
    ['Meta+z', 'undo'],
    ['Ctrl+Shift+Z', 'redo'],
    ['Ctrl+y', 'redo'],
    ['Ctrl+Shift+y', 'redo'],
    ['Ctrl+s', 'save'],
    ['Ctrl+S', 'save'],
    ['Ctrl+Shift+S', 'saveAs'],
    ['Ctrl+f', 'find'],
    ['Ctrl+Shift+f', null],
    ['Ctrl+Meta+f', 'fullScreen'],
    ['Ctrl+Meta+Shift+f', null],
    ['Ctrl+p', 'print'],
    ['Ctrl+o', 'open'],
    ['Ctrl+w', 'close'],
    ['Ctrl+a', 'selectAll'],
    ['Ctrl+]', 'indent'],
    ['Ctrl+[', 'outdent'],
    // A layout where the bracket keys type other characters: the physical key counts.
    ['Ctrl++', 'indent', 'BracketRight'],
    ['Ctrl+ü', 'outdent', 'BracketLeft'],
    ['Ctrl+Alt+z', null],
    ['Ctrl+Alt+s', null],
    ['F11', 'fullScreen'],
    ['Shift+F11', null],
    ['Shift+F2', 'details'],
    ['F2', null],
    ['Insert', 'insert'],
    ['Shift+Insert', 'insert'],
    ['Delete', 'remove'],
    ['Shift+Delete', 'remove'],
    ['Ctrl+Delete', null],
    ['Alt+Delete', null],
    ['Alt+Shift+ArrowRight', 'indent'],
    ['Alt+Shift+ArrowLeft', 'outdent'],
    ['Alt+ArrowRight', null],
    ['Ctrl+Alt+Shift+ArrowRight', null],
    ['s', null],
    ['Escape', null],
  ];
  it.each(cases)('%s gives %s', (spec, command, code) => {
    expect(commandForKey(press(spec, code))).toBe(command);
  });
});

describe('commandApplies', () => {
  const outside = { field: false, grid: false };
  const field = { field: true, grid: false };
  const gridField = { field: true, grid: true };
  const cases: [string, KeyCommand, boolean, { field: boolean; grid: boolean }, HostPlatform, boolean][] = [
    ['anything outside a field', 'remove', false, outside, 'windows', true],
    ['save typed in a name field', 'save', false, field, 'windows', true],
    ['Delete typed in a name field deletes text', 'remove', false, field, 'windows', false],
    ['undo typed in a field is the field’s own', 'undo', false, gridField, 'windows', false],
    ['Insert typed in a grid cell inserts a task', 'insert', false, gridField, 'linux', true],
    ['Insert typed in a field outside the grid', 'insert', false, field, 'windows', false],
    ['indent with Alt in a grid cell', 'indent', true, gridField, 'windows', true],
    ['indent with Alt in a grid cell on a Mac', 'indent', true, gridField, 'macos', false],
    ['indent with Command in a grid cell on a Mac', 'indent', false, gridField, 'macos', true],
  ];
  it.each(cases)('%s', (_, command, alt, where, platform, applies) => {
    expect(commandApplies(command, { altKey: alt }, where, platform)).toBe(applies);
  });
});

describe('shortcut labels', () => {
  it('writes chords the Windows way on Linux and Windows, with glyphs on a Mac', () => {
    const saveAs = { mod: true, shift: true, key: 's' };
    expect(keyLabel(saveAs, 'linux')).toBe('Ctrl+Shift+S');
    expect(keyLabel(saveAs, 'windows')).toBe('Ctrl+Shift+S');
    expect(keyLabel(saveAs, 'macos')).toBe('⇧⌘S');
    expect(keyLabel({ alt: true, shift: true, key: 'ArrowRight' }, 'linux')).toBe('Alt+Shift+→');
    expect(keyLabel({ key: 'Delete' }, 'macos')).toBe('Fn+Delete');
    expect(keyLabel({ ctrl: true, mod: true, key: 'f' }, 'macos')).toBe('⌃⌘F');
  });

  it('gives each command the first chord of its platform', () => {
    const labels = (platform: 'linux' | 'macos') =>
      Object.fromEntries(shortcutTable.map((row) => [row.command, shortcutLabel(row.command, platform)]));
    expect(labels('linux')).toEqual({
      open: 'Ctrl+O',
      save: 'Ctrl+S',
      saveAs: 'Ctrl+Shift+S',
      close: 'Ctrl+W',
      print: 'Ctrl+P',
      undo: 'Ctrl+Z',
      redo: 'Ctrl+Y',
      find: 'Ctrl+F',
      insert: 'Insert',
      selectAll: 'Ctrl+A',
      remove: 'Delete',
      indent: 'Alt+Shift+→',
      outdent: 'Alt+Shift+←',
      details: 'Shift+F2',
      fullScreen: 'F11',
    });
    const mac = labels('macos');
    expect([mac.insert, mac.indent, mac.fullScreen, mac.remove]).toEqual([null, '⌘]', '⌃⌘F', 'Fn+Delete']);
  });

  it('lists F11 only off the Mac and Command+Control+F only on it', () => {
    const row = shortcutTable.find((entry) => entry.command === 'fullScreen')!;
    expect(shortcutKeysFor(row, 'macos').map((c) => c.key)).toEqual(['f']);
    expect(shortcutKeysFor(row, 'windows').map((c) => c.key)).toEqual(['F11']);
  });

  it('every chord of the table maps back to its own command', () => {
    for (const row of shortcutTable) {
      for (const chord of row.keys) {
        const mac = chord.only === 'macos';
        const event: KeyPress = {
          key: chord.key,
          ctrlKey: Boolean(chord.ctrl) || (Boolean(chord.mod) && !mac),
          metaKey: Boolean(chord.mod) && mac,
          altKey: Boolean(chord.alt),
          shiftKey: Boolean(chord.shift),
        };
        expect([row.command, commandForKey(event)]).toEqual([row.command, row.command]);
      }
    }
  });
});
