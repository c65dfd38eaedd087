// The menu bar's keyboard rules as pure functions over positions, so the component only
// moves the focus where these answer. Positions are indexes into a menu's entries; only
// enabled items can hold the focus.
import { isEnabledEntry, type Menu, type MenuEntry } from './menuModel';

export type Step = 1 | -1;

/** The menu index `step` places from `index`, wrapping at either end. */
export function neighbourMenu(count: number, index: number, step: Step): number {
  return (index + step + count) % count;
}

/** The enabled entries' indexes, in order. */
export function enabledIndexes(entries: readonly MenuEntry[]): number[] {
  const found: number[] = [];
  entries.forEach((entry, i) => {
    if (isEnabledEntry(entry)) found.push(i);
  });
  return found;
}

export function firstEnabled(entries: readonly MenuEntry[]): number | null {
  return enabledIndexes(entries)[0] ?? null;
}

export function lastEnabled(entries: readonly MenuEntry[]): number | null {
  const all = enabledIndexes(entries);
  return all[all.length - 1] ?? null;
}

/**
 * The enabled entry after (or before) `from`, wrapping around; `from` null starts before the
 * first (or after the last). Null when the menu has nothing enabled.
 */
export function stepEnabled(entries: readonly MenuEntry[], from: number | null, step: Step): number | null {
  const all = enabledIndexes(entries);
  if (all.length === 0) return null;
  const at = from === null ? -1 : all.indexOf(from);
  if (at === -1) return step === 1 ? all[0]! : all[all.length - 1]!;
  return all[(at + step + all.length) % all.length]!;
}

/** A key that types a character (type-ahead), as opposed to a named key or a chord. */
export function isPrintableKey(
  event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey'>,
): boolean {
  return event.key.length === 1 && event.key !== ' ' && !event.ctrlKey && !event.metaKey && !event.altKey;
}

/**
 * Type-ahead: the next enabled entry after `from` (wrapping, `from` itself last) whose label
 * starts with `char`, in any case; null when none does.
 */
export function typeAhead(entries: readonly MenuEntry[], from: number | null, char: string): number | null {
  const all = enabledIndexes(entries);
  if (all.length === 0) return null;
  const wanted = char.toLocaleLowerCase();
  const start = from === null ? -1 : all.indexOf(from);
  for (let k = 1; k <= all.length; k += 1) {
    const index = all[(start + k + all.length) % all.length]!;
    const entry = entries[index];
    if (entry && isEnabledEntry(entry) && entry.label.toLocaleLowerCase().startsWith(wanted)) return index;
  }
  return null;
}

/** The letter a menu's access key is: the first letter of its label. */
export function accessLetter(menu: Pick<Menu, 'label'>): string {
  return menu.label.charAt(0).toLocaleLowerCase();
}

/**
 * The menu an Alt chord opens: by the character typed, or by the physical key ("KeyF") when
 * the layout or Alt itself changed the character; null when none matches.
 */
export function menuForAccessKey(
  menus: readonly Pick<Menu, 'label'>[],
  press: Pick<KeyboardEvent, 'key' | 'code'>,
): number | null {
  const typed = press.key.length === 1 ? press.key.toLocaleLowerCase() : '';
  const physical = /^Key([A-Z])$/.exec(press.code ?? '')?.[1]?.toLowerCase() ?? '';
  const byTyped = typed === '' ? -1 : menus.findIndex((menu) => accessLetter(menu) === typed);
  if (byTyped !== -1) return byTyped;
  const byCode = physical === '' ? -1 : menus.findIndex((menu) => accessLetter(menu) === physical);
  return byCode === -1 ? null : byCode;
}
