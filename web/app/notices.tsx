// The centred notices of a document on its way: loading, and a failed open.
import type { FileHandle } from '../platform/desktopHost';
import { ActionButton } from '../widgets/buttons';
import { Spinner } from '../widgets/icons';

export function LoadingNotice({ file, step }: { file: FileHandle; step: string }) {
  return (
    <div class="vr-center">
      <div class="vr-notice" role="status" aria-live="polite" data-testid="loading-notice">
        <Spinner size={24} class="vr-spin-late" style={{ color: 'var(--vr-accent)' }} />
        <p class="vr-notice-title">{step}</p>
        <p class="vr-small">{file.name}</p>
      </div>
    </div>
  );
}

export interface OpenErrorNoticeProps {
  file: FileHandle;
  message: string;
  /** A document was open before: going back returns to it. */
  backToDocument: boolean;
  onBack: () => void;
  onOpenAnother: () => void;
}

export function OpenErrorNotice({
  file,
  message,
  backToDocument,
  onBack,
  onOpenAnother,
}: OpenErrorNoticeProps) {
  return (
    <div class="vr-center">
      <div class="vr-notice" role="alert" data-testid="open-error">
        <h1 class="vr-notice-title">{`${file.name} could not be opened`}</h1>
        <p class="vr-text">{message}</p>
        <div class="vr-notice-actions">
          <ActionButton onClick={onBack}>
            {backToDocument ? 'Back to the open schedule' : 'Back'}
          </ActionButton>
          <ActionButton tone="primary" autofocus onClick={onOpenAnother}>
            Open another file
          </ActionButton>
        </div>
      </div>
    </div>
  );
}
