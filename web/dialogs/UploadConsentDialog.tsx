// Asks before a file leaves this machine: what is uploaded, why, and for how long it is kept.
import { useState } from 'preact/hooks';
import { ActionButton } from '../widgets/buttons';
import { ShieldCheckIcon } from '../widgets/icons';
import { ModalPanel } from './ModalPanel';

export type ConsentPurpose = 'open' | 'health' | 'publish' | 'compare';

export const consentTitles: Readonly<Record<ConsentPurpose, string>> = {
  open: 'Before this file is converted',
  health: 'Before this file is checked',
  publish: 'Before this file is published',
  compare: 'Before this file is compared',
};

const purposePhrases: Readonly<Record<ConsentPurpose, string>> = {
  open: 'to be converted',
  health: 'for the health check',
  publish: 'so it can be published',
  compare: 'to be converted for the comparison',
};

const acceptLabels: Readonly<Record<ConsentPurpose, string>> = {
  open: 'Convert and open',
  health: 'Upload and check',
  publish: 'Upload and publish',
  compare: 'Convert and compare',
};

export interface UploadConsentDialogProps {
  open: boolean;
  purpose: ConsentPurpose;
  fileName: string;
  /** A Project XML file, which otherwise opens on this machine. */
  local: boolean;
  onAccept: (dontAskAgain: boolean) => void;
  onCancel: () => void;
}

function ConsentContent({
  purpose,
  fileName,
  local,
  onAccept,
  onCancel,
}: Omit<UploadConsentDialogProps, 'open'>) {
  const [dontAsk, setDontAsk] = useState(false);
  const title = consentTitles[purpose];
  return (
    <>
      <div class="vr-panel-head vr-consent-head">
        <ShieldCheckIcon />
        <h2 class="vr-panel-title" aria-hidden="true">
          {title}
        </h2>
      </div>
      <div class="vr-panel-body">
        <p>
          {`A copy of ${fileName} is uploaded to Vendrix's servers ${purposePhrases[purpose]}. The uploaded copy is deleted within 24 hours.`}
        </p>
        {local && (
          <p>Project XML normally opens on this machine without uploading. This step is the exception.</p>
        )}
        <label class="vr-check">
          <input
            type="checkbox"
            checked={dontAsk}
            onChange={(event) => setDontAsk((event.currentTarget as HTMLInputElement).checked)}
          />
          Don't show this again
        </label>
        <div class="vr-panel-actions">
          <ActionButton onClick={onCancel}>Cancel</ActionButton>
          <ActionButton tone="primary" autofocus onClick={() => onAccept(dontAsk)}>
            {acceptLabels[purpose]}
          </ActionButton>
        </div>
      </div>
    </>
  );
}

export function UploadConsentDialog({ open, ...rest }: UploadConsentDialogProps) {
  return (
    <ModalPanel open={open} title={consentTitles[rest.purpose]} onClose={rest.onCancel} width={420} hideTitle>
      <ConsentContent {...rest} />
    </ModalPanel>
  );
}
