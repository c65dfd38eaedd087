// The questions the document flows ask, wired to the controller: leaving a
// plan with unsaved changes, saving over a file that carries more than is
// written back, and recovering a copy found on open. The editor screen draws
// these over the open document.
import { FieldLossDialog, LeaveDialog, RecoveryDialog } from '../dialogs';
import type { ScheduleController } from './controller';
import { isWorkspaceProjectFile } from './documentFiles';

export interface FlowDialogsProps {
  ctl: ScheduleController;
  /** Opens the update of a plan linked to a workspace project (its leave question offers it). */
  onUpdate?: () => void;
}

export function FlowDialogs({ ctl, onUpdate }: FlowDialogsProps) {
  const state = ctl.state;
  if (state.status !== 'open') return null;
  const { doc, dialog } = state;
  const saving = ctl.saveState.status === 'saving';
  const leave = ctl.leaveQuestion;
  const fieldLoss = ctl.fieldLoss;
  const workspace = isWorkspaceProjectFile(doc.file);
  return (
    <>
      {leave && (
        <LeaveDialog
          open
          fileName={leave.fileName}
          reason={leave.reason}
          backTo={leave.backTo}
          heldName={leave.heldName}
          saveable={leave.saveable}
          saving={saving}
          onSave={() => void ctl.saveAndContinue()}
          onKeep={() => ctl.cancelDiscard()}
          onDiscard={() => void ctl.confirmDiscard()}
          vendrix={
            leave.workspaceProject !== null && onUpdate
              ? {
                  projectName: leave.workspaceProject,
                  onUpdate: () => {
                    ctl.cancelDiscard();
                    onUpdate();
                  },
                }
              : null
          }
        />
      )}
      {dialog === 'fieldLoss' && fieldLoss && (
        <FieldLossDialog
          open
          fileName={doc.file.name}
          what={fieldLoss.sentence}
          kind={fieldLoss.kind}
          saving={saving}
          onOverwrite={() => void ctl.saveOverOriginal()}
          onSaveCopy={() => void ctl.saveElsewhereInstead()}
          onKeepCopy={() => void ctl.keepReducedCopy()}
          onCancel={() => ctl.dismissFieldLoss()}
        />
      )}
      {dialog === 'recover' && doc.recovery && (
        <RecoveryDialog
          open
          fileName={workspace ? (doc.workspaceLink?.projectName ?? doc.file.name) : doc.file.name}
          info={doc.recovery}
          fromWorkspace={workspace}
          onRecover={() => void ctl.recover()}
          onDiscard={() => void ctl.dismissRecovery()}
          onLater={() => ctl.closeDialog()}
        />
      )}
    </>
  );
}
