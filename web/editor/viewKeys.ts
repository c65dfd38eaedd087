// The Gantt view's own keys, in one table: row movement and range selection
// while the view itself (not a cell) holds the focus. The application's
// commands (undo, indent, delete, …) are the command registry's: a press that
// means one of them is never also one of these.
import { commandForKey } from '../commands/keys';

export type ViewKey = 'rowDown' | 'rowUp' | 'enterRow' | 'extendDown' | 'extendUp';

const table: { key: string; shift: boolean; action: ViewKey }[] = [
  { key: 'ArrowDown', shift: false, action: 'rowDown' },
  { key: 'ArrowUp', shift: false, action: 'rowUp' },
  { key: 'ArrowLeft', shift: false, action: 'enterRow' },
  { key: 'ArrowRight', shift: false, action: 'enterRow' },
  { key: 'Escape', shift: false, action: 'enterRow' },
  { key: 'ArrowDown', shift: true, action: 'extendDown' },
  { key: 'ArrowUp', shift: true, action: 'extendUp' },
];

export function viewKeyFor(event: KeyboardEvent): ViewKey | null {
  if (event.altKey || event.ctrlKey || event.metaKey || commandForKey(event)) return null;
  return table.find((k) => k.key === event.key && k.shift === event.shiftKey)?.action ?? null;
}
