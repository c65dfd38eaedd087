import { describe, expect, it } from 'vitest';
import type { UpdateState } from '../cloud/updates';
import { isUpdateBusy, keyboardTableRows, updateStatusText } from './settingsTexts';

describe('updateStatusText', () => {
  it.each<[UpdateState, string]>([
    [{ kind: 'idle' }, 'Vendrix Schedule can update itself.'],
    [{ kind: 'checking' }, 'Checking for a newer version...'],
    [{ kind: 'none' }, 'You are on the latest version.'],
    [{ kind: 'available', version: '2.1.0' }, 'Version 2.1.0 is available.'],
    [{ kind: 'downloading', version: '2.1.0', pct: null }, 'Downloading version 2.1.0...'],
    [{ kind: 'downloading', version: '2.1.0', pct: 0 }, 'Downloading version 2.1.0, 0%'],
    [{ kind: 'downloading', version: '2.1.0', pct: 57 }, 'Downloading version 2.1.0, 57%'],
    [{ kind: 'installing', version: '2.1.0' }, 'Installing. Vendrix Schedule will restart itself.'],
    [
      { kind: 'installedNeedsRestart', version: '2.1.0' },
      'Version 2.1.0 is installed. Quit and reopen Vendrix Schedule to finish.',
    ],
    [{ kind: 'error', message: 'Update failed.' }, 'Update failed.'],
  ])('%j reads "%s"', (state, text) => {
    expect(updateStatusText(state)).toBe(text);
  });

  it.each<[UpdateState | null, boolean]>([
    [null, false],
    [{ kind: 'checking' }, false],
    [{ kind: 'downloading', version: '2', pct: 10 }, true],
    [{ kind: 'installing', version: '2' }, true],
    [{ kind: 'installedNeedsRestart', version: '2' }, false],
  ])('%j keeps the dialog open: %s', (state, busy) => {
    expect(isUpdateBusy(state)).toBe(busy);
  });
});

describe('the keyboard table', () => {
  const row = (rows: ReturnType<typeof keyboardTableRows>, label: string) =>
    rows.find((r) => r.label === label);

  it('writes the chords as Windows does on Linux, with the menu keys and the grid keys after them', () => {
    const rows = keyboardTableRows('linux');
    expect(rows).toEqual(keyboardTableRows('windows'));
    expect(row(rows, 'Redo')).toEqual({
      label: 'Redo',
      keys: ['Ctrl+Y', 'Ctrl+Shift+Z'],
      separator: ' or ',
      boxed: true,
    });
    expect(row(rows, 'Indent')?.keys).toEqual(['Alt+Shift+→', 'Ctrl+]']);
    expect(row(rows, 'Insert a task')?.keys).toEqual(['Insert']);
    expect(row(rows, 'Full screen')?.keys).toEqual(['F11']);
    expect(rows.slice(15).map((r) => [r.label, r.keys.join(r.separator), r.boxed])).toEqual([
      ['Open the File, Edit, View or Plan menu', 'Alt+F, Alt+E, Alt+V, Alt+P', true],
      ['Move to the menu bar', 'F10', true],
      ['Down one task, same column', 'Enter', false],
      ['Up one task, same column', 'Shift + Enter', false],
      ['Down or up a column', '↓ or ↑', false],
      ['Add the task below or above to the selection', 'Shift + ↓ or ↑', false],
    ]);
  });

  it('shows no Insert or F11 keys and no menu keys on macOS', () => {
    const rows = keyboardTableRows('macos');
    expect(row(rows, 'Insert a task')).toBeUndefined();
    expect(row(rows, 'Full screen')?.keys).toEqual(['⌃⌘F']);
    expect(row(rows, 'Indent')?.keys).toEqual(['⌘]']);
    expect(rows.some((r) => r.label === 'Move to the menu bar')).toBe(false);
    expect(rows.some((r) => r.label === 'Open the File, Edit, View or Plan menu')).toBe(false);
    expect(rows.at(-1)?.label).toBe('Add the task below or above to the selection');
  });
});
