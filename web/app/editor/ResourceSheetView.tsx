// The resource sheet as the editor shows it: the sheet of the session's plan, the selected
// resource that the insert and delete commands act on, and the resource whose name takes
// the caret once it is added.
import { useMemo, useState } from 'preact/hooks';
import { nextResourceUid, resourceCellCommit, resourceSheet } from '../../core/details';
import type { EditOperation, EditSessionHandle } from '../../core/session';
import { ResourceSheet, type ResourceSheetEditing } from '../../editor/ResourceSheet';

export interface ResourceSheetState {
  /** The selected resource as the commands count it: 0 or 1. */
  selectedCount: number;
  /** Adds a resource and puts the caret in its name. */
  add(): void;
  /** Deletes the selected resource. */
  removeSelected(): void;
  selectedUid: string | null;
  setSelectedUid(uid: string | null): void;
  focusUid: string | null;
  setFocusUid(uid: string | null): void;
}

export function useResourceSheet(
  session: EditSessionHandle,
  edit: (operation: EditOperation) => void,
): ResourceSheetState {
  const [selectedUid, setSelectedUid] = useState<string | null>(null);
  const [focusUid, setFocusUid] = useState<string | null>(null);
  // The plan's resources are read only while one is selected: they come with all its
  // assignments, and every edit of a task makes a new plan.
  const selected =
    selectedUid !== null && session.plan.info().resources.some((r) => r.uid === selectedUid)
      ? selectedUid
      : null;
  return {
    selectedCount: selected === null ? 0 : 1,
    add() {
      const uid = nextResourceUid(session.plan);
      setSelectedUid(uid);
      setFocusUid(uid);
      edit({ type: 'addResource' });
    },
    removeSelected() {
      if (selected === null) return;
      setSelectedUid(null);
      edit({ type: 'deleteResource', resourceUid: selected });
    },
    selectedUid: selected,
    setSelectedUid,
    focusUid,
    setFocusUid,
  };
}

export interface ResourceSheetViewProps {
  state: ResourceSheetState;
  session: EditSessionHandle;
  edit(operation: EditOperation): void;
  notify(message: string): void;
  onShowTasks(uid: string): void;
  locale?: string;
}

export function ResourceSheetView({
  state,
  session,
  edit,
  notify,
  onShowTasks,
  locale,
}: ResourceSheetViewProps) {
  const sheet = useMemo(() => resourceSheet(session, locale), [session]);
  const minutesPerDay = session.facts().minutesPerDay;
  const editing: ResourceSheetEditing = {
    onEdit: edit,
    commit: (uid, column, text) => resourceCellCommit(session.plan, uid, column, text, minutesPerDay),
    selectedUid: state.selectedUid,
    onSelect: (uid) => {
      if (uid !== state.selectedUid) state.setSelectedUid(uid);
    },
    focusUid: state.focusUid,
    onFocusConsumed: () => state.setFocusUid(null),
    notify,
  };
  return <ResourceSheet sheet={sheet} locale={locale} onShowTasks={onShowTasks} editing={editing} />;
}
