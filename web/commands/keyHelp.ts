// The task grid's own keys, as Settings lists them under the shortcuts: moving between
// cells and widening the selection. The grid itself answers these keys; this is their one
// description.

export interface KeyHelpRow {
  label: string;
  keys: string;
}

export const cellMovementHelpRows: readonly KeyHelpRow[] = [
  { label: 'Down one task, same column', keys: 'Enter' },
  { label: 'Up one task, same column', keys: 'Shift + Enter' },
  { label: 'Down or up a column', keys: '↓ or ↑' },
];

export const rangeSelectHelpRow: KeyHelpRow = {
  label: 'Add the task below or above to the selection',
  keys: 'Shift + ↓ or ↑',
};

export const cellMovementNote =
  'Enter moves in every cell. The arrows move too, except in a date cell, where they step the date, and a resource cell, where Down opens the list.';
