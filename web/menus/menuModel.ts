// What a menu of the menu bar holds. Menus are plain values built afresh on every draw from
// the editor's state and the command registry, so an entry's label, shortcut, enabled state
// and title always say what choosing it would do now.

export interface MenuItemEntry {
  kind: 'item';
  id: string;
  label: string;
  shortcut?: string;
  title?: string;
  disabled?: boolean;
  run(): void;
}

export interface MenuCheckEntry {
  kind: 'check';
  id: string;
  label: string;
  checked: boolean;
  /** Choosing it also closes the menu (a check entry otherwise leaves it open to toggle more). */
  closeOnSelect?: boolean;
  shortcut?: string;
  title?: string;
  disabled?: boolean;
  run(): void;
}

export type MenuEntry =
  | MenuItemEntry
  | MenuCheckEntry
  | { kind: 'sep'; id: string }
  | { kind: 'caption'; id: string; label: string }
  | { kind: 'note'; id: string; label: string };

export type ChoosableEntry = MenuItemEntry | MenuCheckEntry;

export interface Menu {
  id: string;
  label: string;
  entries: MenuEntry[];
  /** A marker beside the label: the view differs from its defaults. */
  dot?: boolean;
}

export function isChoosable(entry: MenuEntry): entry is ChoosableEntry {
  return entry.kind === 'item' || entry.kind === 'check';
}

export function isEnabledEntry(entry: MenuEntry): entry is ChoosableEntry {
  return isChoosable(entry) && !entry.disabled;
}
