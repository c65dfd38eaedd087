// Asks whether to recover the changes a recovery copy kept from an earlier
// session. Closing it any other way answers "later": the copy stays and is
// offered again.
import type { RecoverySummary } from '../platform/desktopHost';
import { ActionButton } from '../widgets/buttons';
import { ModalPanel } from './ModalPanel';
import { recoveryTimeText } from './recoveryTime';

export interface RecoveryDialogProps {
  open: boolean;
  /** The file's name, or the project's for a workspace plan. */
  fileName: string;
  info: RecoverySummary | null;
  /** The copy belongs to a workspace plan, whose changes go back by an update. */
  fromWorkspace: boolean;
  /** Recovery or discarding under way: the buttons wait. */
  busy?: boolean;
  onRecover: () => void;
  onDiscard: () => void;
  onLater: () => void;
  /** The present, for the words of when the copy was written (tests fix it). */
  now?: Date;
  locale?: string;
}

export function recoveryQuestion({ info, fromWorkspace, now, locale }: RecoveryDialogProps): string {
  const when = info ? ` ${recoveryTimeText(info.writtenAt, now, locale)}` : '';
  const ending = fromWorkspace
    ? ' sent to Vendrix. Recover them to carry on where you left off, or discard the copy and keep the project as it is in Vendrix.'
    : ' saved. Recover them to carry on where you left off, or discard the copy and open the file as it is on disk.';
  return `Vendrix Schedule kept a copy of this schedule${when} with changes that were never${ending}`;
}

export function RecoveryDialog(props: RecoveryDialogProps) {
  const { open, fileName, fromWorkspace, busy = false, onRecover, onDiscard, onLater } = props;
  return (
    <ModalPanel open={open} title={`Recover unsaved changes to ${fileName}?`} onClose={onLater}>
      <div class="vr-panel-body">
        <p>{recoveryQuestion(props)}</p>
        <p class="vr-small">
          {fromWorkspace
            ? 'Recovered changes are not in Vendrix until you update the project.'
            : 'Recovered changes are not saved until you save them.'}
        </p>
        <div class="vr-panel-actions">
          <ActionButton disabled={busy} onClick={onDiscard}>
            Discard the copy
          </ActionButton>
          <ActionButton tone="primary" autofocus disabled={busy} onClick={onRecover}>
            Recover changes
          </ActionButton>
        </div>
      </div>
    </ModalPanel>
  );
}
