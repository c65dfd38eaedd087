// The Settings dialog's texts that depend on state: what the updater is doing, and the
// keyboard table for this platform (the registry's shortcuts, the menu keys, the grid keys).
import { cellMovementHelpRows, rangeSelectHelpRow } from '../commands/keyHelp';
import { keyLabel, menuShortcuts, shortcutKeysFor, shortcutTable } from '../commands/keys';
import type { UpdateState } from '../cloud/updates';
import type { HostPlatform } from '../platform/platform';

export const PRODUCT_NAME = 'Vendrix Schedule';

export function updateStatusText(state: UpdateState): string {
  switch (state.kind) {
    case 'idle':
      return `${PRODUCT_NAME} can update itself.`;
    case 'checking':
      return 'Checking for a newer version...';
    case 'none':
      return 'You are on the latest version.';
    case 'available':
      return `Version ${state.version} is available.`;
    case 'downloading':
      return state.pct === null
        ? `Downloading version ${state.version}...`
        : `Downloading version ${state.version}, ${state.pct}%`;
    case 'installing':
      return `Installing. ${PRODUCT_NAME} will restart itself.`;
    case 'installedNeedsRestart':
      return `Version ${state.version} is installed. Quit and reopen ${PRODUCT_NAME} to finish.`;
    case 'error':
      return state.message;
  }
}

/** While an update downloads or installs, the dialog cannot be closed. */
export function isUpdateBusy(state: UpdateState | null): boolean {
  return state?.kind === 'downloading' || state?.kind === 'installing';
}

export const INSTALL_NEEDS_SAVE_HINT = `Save your changes first. Installing restarts ${PRODUCT_NAME}.`;

/** One row of the keyboard table: what it does and its keys. */
export interface KeyTableRow {
  label: string;
  keys: string[];
  /** Written between the keys. */
  separator: string;
  /** Each key in a key box (the shortcuts), or the keys as one text (the grid's own keys). */
  boxed: boolean;
}

export function keyboardTableRows(platform: HostPlatform): KeyTableRow[] {
  const rows: KeyTableRow[] = [];
  for (const row of shortcutTable) {
    const chords = shortcutKeysFor(row, platform);
    if (chords.length === 0) continue;
    rows.push({
      label: row.label,
      keys: chords.map((chord) => keyLabel(chord, platform)),
      separator: ' or ',
      boxed: true,
    });
  }
  if (platform !== 'macos') {
    for (const row of menuShortcuts)
      rows.push({ label: row.label, keys: row.keys.split(', '), separator: ', ', boxed: true });
  }
  for (const row of [...cellMovementHelpRows, rangeSelectHelpRow]) {
    rows.push({ label: row.label, keys: [row.keys], separator: '', boxed: false });
  }
  return rows;
}
