// Whether deleting the selected tasks needs a question first, and how that question reads.
// One plain task goes at once; a summary with tasks inside, or several tasks, ask.
import { taskCountText } from '../editor/standIns';

/** The outline facts the question needs, read from the open plan. */
export interface DeletionOutline {
  /** The selected tasks whose ancestors are not selected, in plan order. */
  topLevelSelection(uids: readonly string[]): string[];
  /** How many tasks lie inside the task (its subtree without itself). */
  insideCount(uid: string): number;
  /** The task's name and its row id. */
  describe(uid: string): { name: string; id: string };
}

export interface PendingDeletion {
  /** The top-level tasks that go (everything inside them goes with them). */
  uids: string[];
  /** The first task's name, else "Task " and its row id. */
  name: string;
  /** How many tasks lie inside them. */
  inside: number;
}

/** The question to ask before deleting uids, or null when they go at once. */
export function deleteConfirmation(
  outline: DeletionOutline,
  uids: readonly string[],
): PendingDeletion | null {
  const tops = outline.topLevelSelection(uids);
  const first = tops[0];
  if (first === undefined) return null;
  const inside = tops.reduce((sum, uid) => sum + outline.insideCount(uid), 0);
  if (tops.length === 1 && inside === 0) return null;
  const { name, id } = outline.describe(first);
  return { uids: tops, name: name.trim() !== '' ? name : `Task ${id}`, inside };
}

export function deleteQuestion(pending: PendingDeletion): string {
  if (pending.uids.length === 1)
    return `Delete ${pending.name} and the ${taskCountText(pending.inside)} inside it?`;
  const tasks = taskCountText(pending.uids.length);
  if (pending.inside === 0) return `Delete ${tasks}?`;
  return `Delete ${tasks} and the ${taskCountText(pending.inside)} inside them?`;
}

/** What goes with the tasks, and how to get them back. */
export function deleteExplanation(pending: PendingDeletion, undoKey: string | null): string {
  const what =
    pending.uids.length > 1
      ? pending.inside > 0
        ? 'The selected tasks go with their links, and a summary task takes everything inside it.'
        : 'The selected tasks go with their links.'
      : 'Deleting a summary task deletes everything inside it, their links included.';
  return what + (undoKey ? ` Undo (${undoKey}) brings them back.` : ' Undo brings them back.');
}
