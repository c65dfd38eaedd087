// The editor's own sentences: the save indicator, the save title, the counts of the view
// bar and the source of the plan in the status bar.
import { isLocalProjectXml } from '../../core/fileKinds';
import type { OpenDocument } from '../../document/appState';
import type { SaveState } from '../../document/flowContext';

export type SaveIndicatorTone = 'saving' | 'failed' | 'dirty' | 'saved' | 'clean';

export interface SaveIndicator {
  tone: SaveIndicatorTone;
  text: string;
  title: string;
  /** Shown to screen readers only ("Saved", "No changes"). */
  quiet: boolean;
}

/** "Saved at 14:05" in the user's locale, or "Saved" when the time does not read. */
export function savedAtText(iso: string, locale?: string): string {
  const at = new Date(iso);
  if (Number.isNaN(at.getTime())) return 'Saved';
  return `Saved at ${new Intl.DateTimeFormat(locale, { hour: 'numeric', minute: '2-digit' }).format(at)}`;
}

export function saveIndicator(
  saveState: SaveState,
  dirty: boolean,
  lastSavedAt: string | null,
  saveShortcut: string | null,
  locale?: string,
): SaveIndicator {
  const dirtyTitle = `Save${saveShortcut ? ` with ${saveShortcut}` : ''}. A recovery copy is kept beside the file meanwhile.`;
  const quietTitle = lastSavedAt
    ? savedAtText(lastSavedAt, locale)
    : 'Edit a cell, drag a bar, or draw a link between two bars.';
  if (saveState.status === 'saving') {
    return { tone: 'saving', text: 'Saving', title: dirty ? dirtyTitle : quietTitle, quiet: false };
  }
  if (saveState.status === 'failed')
    return { tone: 'failed', text: 'Not saved', title: saveState.message, quiet: false };
  if (dirty) return { tone: 'dirty', text: 'Unsaved changes', title: dirtyTitle, quiet: false };
  if (lastSavedAt) return { tone: 'saved', text: 'Saved', title: quietTitle, quiet: true };
  return { tone: 'clean', text: 'No changes', title: quietTitle, quiet: true };
}

/** The Save button's tooltip, by where the plan came from. */
export function saveTitle(doc: OpenDocument): string {
  if (isLocalProjectXml(doc.kind)) return 'Save this file';
  if (doc.kind.primavera)
    return 'Saves the schedule as Microsoft Project XML beside the original, not as a P6 file';
  return 'Saves the schedule as Project XML beside the original';
}

/** Where the plan came from, for the status bar. */
export function sourceSentence(doc: OpenDocument): string {
  if (doc.origin === 'optimized') {
    return doc.lastSavedAt
      ? "Rewritten by Vendrix's AI plan optimizer, and saved on this machine."
      : "Rewritten by Vendrix's AI plan optimizer. It is not on disk until you save it.";
  }
  if (doc.local) return 'Read on this machine. Nothing was uploaded.';
  return "Converted on Vendrix's servers. The uploaded copy is deleted within 24 hours.";
}

/** Told beside the plan's size when the file marked other tasks critical than the ones worked out here. */
export const CRITICAL_DIFFERS_NOTE =
  "Critical path worked out here from this file's dates. Completed work is not on it.";

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export function findCountText(matches: number): string {
  return matches === 0 ? 'No task matches' : plural(matches, 'match', 'matches');
}

export function taskFilterCountText(matches: number): string {
  return matches === 0
    ? 'No task matches the filter'
    : `${plural(matches, 'task matches', 'tasks match')} the filter`;
}

export function columnFilterCountText(matches: number): string {
  return matches === 0 ? 'No task matches the column filters' : plural(matches, 'match', 'matches');
}

export function resourceFilterCountText(tasks: number): string {
  return tasks === 0 ? 'No tasks' : plural(tasks, 'task', 'tasks');
}
