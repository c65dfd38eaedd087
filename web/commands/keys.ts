// The keyboard vocabulary: which key press means which command, where a command may run
// while the user types, and how a chord is written in menus, tooltips and Settings.
// Everything that reacts to a shortcut (the editor, the home screen, the task grid, the
// row menus) asks `commandForKey`, so one press never means two things.
import type { HostPlatform } from '../platform/platform';

export type KeyCommand =
  | 'undo'
  | 'redo'
  | 'save'
  | 'saveAs'
  | 'find'
  | 'print'
  | 'open'
  | 'close'
  | 'selectAll'
  | 'indent'
  | 'outdent'
  | 'fullScreen'
  | 'details'
  | 'insert'
  | 'remove';

/** Commands that still run while the user types in a field. */
export const globalCommands: readonly KeyCommand[] = [
  'save',
  'saveAs',
  'find',
  'print',
  'open',
  'close',
  'fullScreen',
];

/** Commands that also run from a field inside the task grid (an element marked "data-grid-keys"). */
export const gridCommands: readonly KeyCommand[] = ['insert', 'indent', 'outdent', 'details'];

export const GRID_KEYS_ATTRIBUTE = 'data-grid-keys';

/**
 * One key chord. `mod` is Ctrl, or Command on macOS; `ctrl` is the Control key where it
 * differs from mod (macOS only). `only` limits a chord to one side of the Mac divide.
 */
export interface KeyChord {
  key: string;
  mod?: boolean;
  shift?: boolean;
  alt?: boolean;
  ctrl?: boolean;
  only?: 'macos' | 'notMac';
}

export interface ShortcutRow {
  command: KeyCommand;
  label: string;
  keys: readonly KeyChord[];
}

/** The shortcuts as Settings lists them, in this order. */
export const shortcutTable: readonly ShortcutRow[] = [
  { command: 'open', label: 'Open a file', keys: [{ mod: true, key: 'o' }] },
  { command: 'save', label: 'Save', keys: [{ mod: true, key: 's' }] },
  { command: 'saveAs', label: 'Save as', keys: [{ mod: true, shift: true, key: 's' }] },
  { command: 'close', label: 'Close the schedule', keys: [{ mod: true, key: 'w' }] },
  { command: 'print', label: 'Print', keys: [{ mod: true, key: 'p' }] },
  { command: 'undo', label: 'Undo', keys: [{ mod: true, key: 'z' }] },
  {
    command: 'redo',
    label: 'Redo',
    keys: [
      { mod: true, key: 'y' },
      { mod: true, shift: true, key: 'z' },
    ],
  },
  { command: 'find', label: 'Find a task', keys: [{ mod: true, key: 'f' }] },
  { command: 'insert', label: 'Insert a task', keys: [{ key: 'Insert', only: 'notMac' }] },
  { command: 'selectAll', label: 'Select all tasks', keys: [{ mod: true, key: 'a' }] },
  { command: 'remove', label: 'Delete the selected tasks', keys: [{ key: 'Delete' }] },
  {
    command: 'indent',
    label: 'Indent',
    keys: [
      { alt: true, shift: true, key: 'ArrowRight', only: 'notMac' },
      { mod: true, key: ']' },
    ],
  },
  {
    command: 'outdent',
    label: 'Outdent',
    keys: [
      { alt: true, shift: true, key: 'ArrowLeft', only: 'notMac' },
      { mod: true, key: '[' },
    ],
  },
  { command: 'details', label: 'Task details', keys: [{ shift: true, key: 'F2' }] },
  {
    command: 'fullScreen',
    label: 'Full screen',
    keys: [
      { key: 'F11', only: 'notMac' },
      { ctrl: true, mod: true, key: 'f', only: 'macos' },
    ],
  },
];

/** The menu bar's keys, listed under the shortcut table. */
export const menuShortcuts: readonly { label: string; keys: string }[] = [
  { label: 'Open the File, Edit, View or Plan menu', keys: 'Alt+F, Alt+E, Alt+V, Alt+P' },
  { label: 'Move to the menu bar', keys: 'F10' },
];

/** The parts of a key press that decide its command (a KeyboardEvent fits). */
export interface KeyPress {
  key: string;
  code?: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

const MOD_LETTER_COMMANDS: Readonly<Record<string, KeyCommand>> = {
  f: 'find',
  p: 'print',
  o: 'open',
  w: 'close',
  a: 'selectAll',
  ']': 'indent',
  '[': 'outdent',
};

const BRACKET_CODES: Readonly<Record<string, KeyCommand>> = {
  BracketRight: 'indent',
  BracketLeft: 'outdent',
};

/** The command a key press asks for, or null. The first matching rule wins. */
export function commandForKey(press: KeyPress): KeyCommand | null {
  const mod = press.ctrlKey || press.metaKey;
  const alt = press.altKey;
  const shift = press.shiftKey;
  const key = press.key.length === 1 ? press.key.toLowerCase() : press.key;

  if (press.ctrlKey && press.metaKey && !alt && !shift && key === 'f') return 'fullScreen';
  if (mod && !alt) {
    if (key === 'z') return shift ? 'redo' : 'undo';
    if (key === 'y') return 'redo';
    if (key === 's') return shift ? 'saveAs' : 'save';
    if (!shift) {
      const byKey = MOD_LETTER_COMMANDS[key];
      if (byKey) return byKey;
      const byCode = press.code ? BRACKET_CODES[press.code] : undefined;
      if (byCode) return byCode;
    }
    return null;
  }
  if (!mod && !alt) {
    if (!shift && key === 'F11') return 'fullScreen';
    if (shift && key === 'F2') return 'details';
    if (key === 'Insert') return 'insert';
    if (key === 'Delete') return 'remove';
    return null;
  }
  if (alt && shift && !mod) {
    if (key === 'ArrowRight') return 'indent';
    if (key === 'ArrowLeft') return 'outdent';
  }
  return null;
}

/** Where a key press happened: in a text field, and whether that field lies in the grid. */
export interface KeyPlace {
  field: boolean;
  grid: boolean;
}

/** Whether command may run for a press made at where on platform. */
export function commandApplies(
  command: KeyCommand,
  press: Pick<KeyPress, 'altKey'>,
  where: KeyPlace,
  platform: HostPlatform,
): boolean {
  if (!where.field) return true;
  if (globalCommands.includes(command)) return true;
  if (!gridCommands.includes(command) || !where.grid) return false;
  // On a Mac, Alt with the arrows moves the caret by words: those keys belong to the text.
  const textKeys = platform === 'macos' && press.altKey && (command === 'indent' || command === 'outdent');
  return !textKeys;
}

/** Whether target is a place where the user types text. */
export function isTypingField(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  const tag = target.tagName;
  if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return true;
  return target.closest('[contenteditable="true"], [contenteditable=""]') !== null;
}

export function keyPlaceOf(target: EventTarget | null): KeyPlace {
  const field = isTypingField(target);
  const grid = field && target instanceof Element && target.closest(`[${GRID_KEYS_ATTRIBUTE}]`) !== null;
  return { field, grid };
}

/** Whether target lies inside a dialog, where the application's shortcuts do not run. */
export function insideDialog(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('[role="dialog"]') !== null;
}

/** The chords of row that exist on platform. */
export function shortcutKeysFor(row: ShortcutRow, platform: HostPlatform): KeyChord[] {
  const mac = platform === 'macos';
  return row.keys.filter((chord) => !chord.only || (chord.only === 'macos') === mac);
}

const KEY_NAMES: Readonly<Record<string, string>> = { ArrowRight: '→', ArrowLeft: '←' };

function keyText(key: string): string {
  const named = KEY_NAMES[key];
  if (named) return named;
  return key.length === 1 ? key.toUpperCase() : key;
}

/** How a chord is written: "Ctrl+Shift+S" on Windows and Linux, "⇧⌘S" on a Mac. */
export function keyLabel(chord: KeyChord, platform: HostPlatform): string {
  if (platform === 'macos') {
    const key = chord.key === 'Delete' ? 'Fn+Delete' : keyText(chord.key);
    return (
      (chord.ctrl ? '⌃' : '') +
      (chord.alt ? '⌥' : '') +
      (chord.shift ? '⇧' : '') +
      (chord.mod ? '⌘' : '') +
      key
    );
  }
  const parts: string[] = [];
  if (chord.mod || chord.ctrl) parts.push('Ctrl');
  if (chord.alt) parts.push('Alt');
  if (chord.shift) parts.push('Shift');
  parts.push(keyText(chord.key));
  return parts.join('+');
}

/** The label of command's first chord on platform, or null when it has none there. */
export function shortcutLabel(command: KeyCommand, platform: HostPlatform): string | null {
  const row = shortcutTable.find((entry) => entry.command === command);
  const chord = row ? shortcutKeysFor(row, platform)[0] : undefined;
  return chord ? keyLabel(chord, platform) : null;
}
