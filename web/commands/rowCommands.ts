// The commands offered on one task row: by the row's buttons, its "More actions" menu and
// the chart's context menu. They act on the row, or on the whole selection when the row
// is part of a selection of several tasks.
import type { HostPlatform } from '../platform/platform';
import { shortcutLabel } from './keys';
import { defineCommands } from './registry';

export type RowCommand =
  'details' | 'insert' | 'insertBelow' | 'delete' | 'indent' | 'outdent' | 'clearConstraint';

export interface RowActions {
  details(uids: readonly string[]): void;
  insertBefore(uid: string): void;
  insertBelow(uid: string): void;
  remove(uids: readonly string[]): void;
  indent(uids: readonly string[]): void;
  outdent(uids: readonly string[]): void;
  clearConstraint(uid: string): void;
}

export interface RowCommandContext {
  /** The row the command was chosen on. */
  uid: string;
  /** What it acts on: `rowCommandTargets` of the row and the selection. */
  targets: readonly string[];
  hasConstraint: boolean;
  actions: RowActions;
}

/** The tasks a row command acts on: the whole selection when the row belongs to a selection of several. */
export function rowCommandTargets(uid: string, selection: readonly string[]): readonly string[] {
  return selection.length > 1 && selection.includes(uid) ? selection : [uid];
}

export const rowCommands = defineCommands<RowCommand, RowCommandContext>({
  details: { label: 'Task details', key: 'details', run: (c) => c.actions.details(c.targets) },
  insert: { label: 'Insert task above', key: 'insert', run: (c) => c.actions.insertBefore(c.uid) },
  insertBelow: { label: 'Insert a task below', run: (c) => c.actions.insertBelow(c.uid) },
  delete: { label: 'Delete task', key: 'remove', run: (c) => c.actions.remove(c.targets) },
  indent: { label: 'Indent', key: 'indent', run: (c) => c.actions.indent(c.targets) },
  outdent: { label: 'Outdent', key: 'outdent', run: (c) => c.actions.outdent(c.targets) },
  clearConstraint: {
    label: 'Clear the constraint',
    enabled: (c) => c.hasConstraint,
    run: (c) => c.actions.clearConstraint(c.uid),
  },
});

/** The "More actions" menu of a row, in order; clearing the constraint only where there is one. */
export function rowMenuEntries(hasConstraint: boolean): RowCommand[] {
  return hasConstraint
    ? ['indent', 'outdent', 'details', 'clearConstraint']
    : ['indent', 'outdent', 'details'];
}

/** The chart's context menu, in order. */
export const chartMenuOptions: readonly RowCommand[] = ['details', 'insert', 'delete', 'indent', 'outdent'];

export interface RowMenuShortcuts {
  indent?: string;
  outdent?: string;
  details?: string;
}

/** The shortcut texts the row menu shows beside its entries; a command without one on this platform has none. */
export function rowMenuShortcuts(platform: HostPlatform): RowMenuShortcuts {
  const shortcuts: RowMenuShortcuts = {};
  for (const command of ['indent', 'outdent', 'details'] as const) {
    const label = shortcutLabel(command, platform);
    if (label !== null) shortcuts[command] = label;
  }
  return shortcuts;
}
