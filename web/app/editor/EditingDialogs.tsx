// The editor's editing dialogs: task details for one selected task and bulk edit for several,
// and what the custom fields manager reads (it shows on the Fields side of Columns and
// fields, which task details opens). Each reads the open plan through web/core and sends its
// changes through the editor's one edit function.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import {
  bulkApply,
  bulkConstraintSkips,
  bulkStart,
  customFieldTypes,
  detailsCommit,
  fieldEditRefusal,
  fieldRightsMessage,
  fieldsLeftOutNote,
  fieldTypeLabel,
  keptAsNote,
  removeFieldQuestion,
  taskDetails,
} from '../../core/details';
import type { HandleScope } from '../../core/bridge';
import type { PlanHandle } from '../../core/plan';
import type { EditOperation, EditSessionHandle } from '../../core/session';
import { chartLook, keepNumberChars, taskCountText } from '../../core/views';
import type { ScheduleController } from '../../document/controller';
import { BulkEditDialog, type BulkEditSource } from '../../dialogs/BulkEditDialog';
import type { FieldsManagerSource } from '../../dialogs/CustomFieldsManager';
import { TaskDetailsDialog, type TaskDetailsSource } from '../../dialogs/TaskDetailsDialog';

type Open =
  | { kind: 'details'; uid: string; opened: PlanHandle; pins: HandleScope }
  | { kind: 'bulk'; uids: readonly string[] }
  | null;

export interface EditingDialogs {
  open: Open;
  /** Task details for one task, bulk edit for several (in plan order). */
  openFor(uids: readonly string[]): void;
  /** Closes task details or bulk edit, letting go of what they held. */
  close(): void;
}

export function useEditingDialogs(session: EditSessionHandle): EditingDialogs {
  const [open, setOpen] = useState<Open>(null);
  const current = useRef(open);
  current.current = open;
  const letGo = () => {
    if (current.current?.kind === 'details') current.current.pins.close();
  };
  useEffect(() => letGo, []);
  return {
    open,
    openFor(uids) {
      letGo();
      if (uids.length === 1) {
        // Cancel steps back to the plan as it is now: it is held until the dialog closes,
        // as the sessions after it let go of theirs.
        const pins = session.core.openScope();
        pins.hold(session.plan);
        setOpen({ kind: 'details', uid: uids[0]!, opened: session.plan, pins });
      } else if (uids.length > 1) {
        setOpen({ kind: 'bulk', uids });
      }
    },
    close() {
      letGo();
      setOpen(null);
    },
  };
}

export interface EditingDialogsProps {
  dialogs: EditingDialogs;
  session: EditSessionHandle;
  ctl: ScheduleController;
  /** The editor's one edit function. */
  edit(edit: EditOperation): void;
  /** Opens the custom fields manager (task details links to it). */
  onManageFields(): void;
  locale?: string;
}

export function EditingDialogsView({
  dialogs,
  session,
  ctl,
  edit,
  onManageFields,
  locale,
}: EditingDialogsProps) {
  const { open } = dialogs;
  const plan = session.plan;
  const core = session.core;
  const look = chartLook(core);
  const minutesPerDay = session.facts().minutesPerDay;

  const detailsSource = useMemo<TaskDetailsSource | null>(() => {
    if (open?.kind !== 'details') return null;
    const details = taskDetails(plan, open.uid, locale);
    if (!details) return null;
    return {
      details,
      commit: (request) => detailsCommit(plan, open.uid, request),
      constraintLabels: look.constraintLabels,
      datedConstraints: look.datedConstraints,
      keepNumberChars: (text) => keepNumberChars(core, text),
    };
  }, [open, plan]);

  // Bulk edit starts from the plan as it was when the dialog opened; it sends nothing before Apply.
  const bulkSource = useMemo<BulkEditSource | null>(() => {
    if (open?.kind !== 'bulk') return null;
    const form = (uids: readonly string[]) => ({
      start: bulkStart(plan, uids, minutesPerDay),
      apply: (state: Parameters<BulkEditSource['apply']>[0]) => bulkApply(plan, uids, minutesPerDay, state),
      constraintSkips: (state: Parameters<BulkEditSource['apply']>[0]) =>
        bulkConstraintSkips(plan, uids, minutesPerDay, state),
    });
    return {
      ...form(open.uids),
      constraintLabels: look.constraintLabels,
      datedConstraints: look.datedConstraints,
      finishConstraints: look.finishConstraints,
      keepNumberChars: (text) => keepNumberChars(core, text),
      taskCountText: (n) => taskCountText(core, n),
    };
  }, [open]);

  // A task that went (an undo removed it) closes its dialog.
  useEffect(() => {
    if (open?.kind === 'details' && !detailsSource) dialogs.close();
  }, [detailsSource]);

  const refusal = session.facts().refusal;
  return (
    <>
      <TaskDetailsDialog
        source={detailsSource}
        refusal={refusal}
        onEdit={edit}
        onClose={dialogs.close}
        onCancel={() => {
          if (open?.kind !== 'details') return;
          const opened = open.opened;
          if (session.plan !== opened) ctl.undoTo(opened);
          dialogs.close();
        }}
        onManageFields={onManageFields}
      />
      <BulkEditDialog
        source={bulkSource}
        onApply={(batch) => {
          dialogs.close();
          edit(batch);
        }}
        onCancel={dialogs.close}
      />
    </>
  );
}

/** What the custom fields manager reads of the open plan, through the core. */
export function useFieldsManagerSource(session: EditSessionHandle): FieldsManagerSource {
  const plan = session.plan;
  const core = session.core;
  const types = useMemo(() => customFieldTypes(core), [core]);
  return {
    // Read when the manager shows, not on every render: the plan's fields come with
    // all its assignments, and every edit makes a new plan.
    get fields() {
      return plan.info().extendedAttributes;
    },
    types,
    typeLabel: (type) => fieldTypeLabel(core, type),
    refusal: (trial) => fieldEditRefusal(plan, trial),
    removeQuestion: (fieldId, wording) => removeFieldQuestion(plan, fieldId, wording),
    keptAs: (type) => keptAsNote(plan, type),
    // The workspace's rights come with its link; a local plan is refused nothing.
    rightsMessage: (fieldId) => fieldRightsMessage(core, null, fieldId),
    leftOutNote: (names) => fieldsLeftOutNote(core, names),
  };
}
