// The three questions of the document frame: leaving a plan with unsaved changes, saving
// over a file that carries more than this program writes back, and deleting tasks.
import { ActionButton } from '../widgets/buttons';
import { deleteExplanation, deleteQuestion, type PendingDeletion } from './deletion';
import { ModalPanel } from './ModalPanel';

export type LeaveReason = 'open' | 'close' | 'closeWindow' | 'back';

export const leaveReasons: Readonly<Record<LeaveReason, string>> = {
  open: 'Opening another file closes this one.',
  close: 'Closing this schedule.',
  closeWindow: 'Closing Vendrix Schedule.',
  back: 'Going back closes this plan.',
};

export interface LeaveDialogProps {
  open: boolean;
  fileName: string;
  reason: LeaveReason;
  /** The plan that going back returns to. */
  backTo?: string | null;
  /** A plan held behind this one whose unsaved changes close too. */
  heldName?: string | null;
  /** Whether this plan itself can be saved (only the held one may be dirty). */
  saveable?: boolean;
  saving: boolean;
  onSave: () => void;
  onKeep: () => void;
  onDiscard: () => void;
  /** A plan linked to a workspace project: its changes go back by an update, not a save. */
  vendrix?: { projectName: string; onUpdate: () => void } | null;
}

function leadSentence(reason: LeaveReason, backTo: string | null | undefined): string {
  return reason === 'back' && backTo ? `Going back to ${backTo} closes this plan.` : leaveReasons[reason];
}

interface LeaveForm {
  title: string;
  text: string[];
  note?: string;
}

function leaveForm({
  fileName,
  reason,
  backTo,
  heldName,
  saveable = true,
  vendrix,
}: LeaveDialogProps): LeaveForm {
  const lead = leadSentence(reason, backTo);
  if (vendrix) {
    return {
      title: `Send your changes to ${vendrix.projectName}?`,
      text: [`${lead} Your changes are not in Vendrix yet, and they are lost unless you update the project.`],
    };
  }
  if (!saveable && heldName) {
    return {
      title: `Unsaved changes to ${heldName}`,
      text: [
        `${lead} Your changes to ${heldName} are lost unless you keep editing, go back to it and save them.`,
      ],
    };
  }
  const text = [`${lead} Your changes are lost unless you save them.`];
  if (heldName) {
    text.push(
      `Your unsaved changes to ${heldName} close too. To keep them, choose Keep editing and go back to it.`,
    );
  }
  return {
    title: `Save changes to ${fileName}?`,
    text,
    note: 'Save writes Project XML, which Microsoft Project and Vendrix both open.',
  };
}

function LeaveActions(props: LeaveDialogProps) {
  const { saving, onKeep, onDiscard, onSave, vendrix, heldName, saveable = true } = props;
  if (vendrix) {
    return (
      <>
        <ActionButton disabled={saving} onClick={onKeep}>
          Keep editing
        </ActionButton>
        <ActionButton tone="danger" disabled={saving} onClick={onDiscard}>
          Don't send
        </ActionButton>
        <ActionButton tone="primary" autofocus disabled={saving} onClick={vendrix.onUpdate}>
          Review and update…
        </ActionButton>
      </>
    );
  }
  if (!saveable && heldName) {
    return (
      <>
        <ActionButton tone="primary" autofocus disabled={saving} onClick={onKeep}>
          Keep editing
        </ActionButton>
        <ActionButton tone="danger" disabled={saving} onClick={onDiscard}>
          Don't save
        </ActionButton>
      </>
    );
  }
  return (
    <>
      <ActionButton disabled={saving} onClick={onKeep}>
        Keep editing
      </ActionButton>
      <ActionButton tone="danger" disabled={saving} onClick={onDiscard}>
        Don't save
      </ActionButton>
      <ActionButton tone="primary" autofocus busy={saving} busyLabel="Saving" onClick={onSave}>
        Save
      </ActionButton>
    </>
  );
}

/** Asks before a plan with unsaved changes is closed or replaced. Closing the frame keeps editing. */
export function LeaveDialog(props: LeaveDialogProps) {
  const form = leaveForm(props);
  return (
    <ModalPanel open={props.open} title={form.title} onClose={props.onKeep}>
      <div class="vr-panel-body">
        {form.text.map((line) => (
          <p key={line}>{line}</p>
        ))}
        {form.note && <p class="vr-small">{form.note}</p>}
        <div class="vr-panel-actions">
          <LeaveActions {...props} />
        </div>
      </div>
    </ModalPanel>
  );
}

export interface FieldLossDialogProps {
  open: boolean;
  fileName: string;
  /** The sentence naming what the file carries that is not written back. */
  what: string;
  kind: 'overwrite' | 'copy';
  saving: boolean;
  onOverwrite: () => void;
  onSaveCopy: () => void;
  onKeepCopy: () => void;
  onCancel: () => void;
}

/** Asks before a save writes less than the file it replaces, or copies, carried. */
export function FieldLossDialog(props: FieldLossDialogProps) {
  const { open, fileName, what, kind, saving, onOverwrite, onSaveCopy, onKeepCopy, onCancel } = props;
  const copy = kind === 'copy';
  return (
    <ModalPanel
      open={open}
      title={copy ? 'The copy will not be a full one' : `Saving will change ${fileName}`}
      onClose={onCancel}
    >
      <div class="vr-panel-body">
        <p>{what}</p>
        <p>
          {copy
            ? `Vendrix Schedule writes back the parts of a plan it works with, so the copy holds your plan and not everything ${fileName} carries.`
            : 'Vendrix Schedule writes back the parts of a plan it works with. Anything else this file carries is not written, so saving over it keeps your changes and loses the rest.'}
        </p>
        <p class="vr-small">
          {copy
            ? `${fileName} itself is not changed either way.`
            : `Saving a copy leaves ${fileName} exactly as it is. You are told this once per file.`}
        </p>
        <div class="vr-panel-actions">
          <ActionButton disabled={saving} onClick={onCancel}>
            Don't save
          </ActionButton>
          {copy ? (
            <ActionButton tone="primary" autofocus busy={saving} busyLabel="Saving" onClick={onKeepCopy}>
              Save the copy
            </ActionButton>
          ) : (
            <>
              <ActionButton tone="danger" disabled={saving} onClick={onOverwrite}>
                {`Overwrite ${fileName}`}
              </ActionButton>
              <ActionButton tone="primary" autofocus busy={saving} busyLabel="Saving" onClick={onSaveCopy}>
                Save a copy…
              </ActionButton>
            </>
          )}
        </div>
      </div>
    </ModalPanel>
  );
}

export interface DeleteDialogProps {
  pending: PendingDeletion | null;
  /** The undo shortcut's label, or null when undo has none. */
  undoKey: string | null;
  onDelete: () => void;
  onCancel: () => void;
}

/** Asks before several tasks, or a summary with tasks inside, are deleted. */
export function DeleteDialog({ pending, undoKey, onDelete, onCancel }: DeleteDialogProps) {
  return (
    <ModalPanel open={pending !== null} title={pending ? deleteQuestion(pending) : ''} onClose={onCancel}>
      {pending && (
        <div class="vr-panel-body">
          <p>{deleteExplanation(pending, undoKey)}</p>
          <div class="vr-panel-actions">
            <ActionButton autofocus onClick={onCancel}>
              Cancel
            </ActionButton>
            <ActionButton tone="danger" onClick={onDelete}>
              Delete
            </ActionButton>
          </div>
        </div>
      )}
    </ModalPanel>
  );
}
