// "Settings and about": the one settings surface. The version, the updater where this build
// has one, autosave, feedback, the upload question and the keyboard shortcuts. Every change
// goes to its owner at once (the controller's autosave, the settings store's upload question,
// the update store); the dialog keeps only what it shows.
import { Fragment, type ComponentChildren } from 'preact';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { AccountState } from '../cloud/account';
import { feedbackMailLink, type FeedbackDraft } from '../cloud/feedback';
import { FeedbackForm } from '../cloud/FeedbackForm';
import type { UpdateState, UpdateStore } from '../cloud/updates';
import { cellMovementNote } from '../commands/keyHelp';
import { PRIVACY_NOTICE_KEY, useScheduleHost } from '../platform/hostContext';
import { ActionButton } from '../widgets/buttons';
import { CloseIcon } from '../widgets/icons';
import { ModalPanel } from './ModalPanel';
import {
  INSTALL_NEEDS_SAVE_HINT,
  isUpdateBusy,
  keyboardTableRows,
  PRODUCT_NAME,
  updateStatusText,
} from './settingsTexts';

export interface SettingsDialogProps {
  open: boolean;
  onClose(): void;
  /** The document in view has unsaved changes (installing an update restarts the program). */
  documentDirty: boolean;
  platformLabel: string;
  account: AccountState;
  /** Starts a sign-in; a host without one offers no Sign in button. */
  onSignIn?: () => void;
  onSendFeedback(draft: FeedbackDraft): Promise<void>;
  autosave: boolean;
  onAutosaveChange(on: boolean): void;
}

export interface UpdateControlsProps {
  state: UpdateState | null;
  dirty: boolean;
  onCheck(): void;
  onInstall(): void;
}

export function UpdateControls({ state, dirty, onCheck, onInstall }: UpdateControlsProps) {
  if (state === null) return null;
  const busy =
    state.kind === 'downloading' || state.kind === 'installing' || state.kind === 'installedNeedsRestart';
  return (
    <div class="vr-update">
      <p class="vr-text" role="status">
        {updateStatusText(state)}
      </p>
      {state.kind === 'downloading' && state.pct !== null && (
        <div
          class="vr-progress"
          role="progressbar"
          aria-label="Download"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={state.pct}
        >
          <span class="vr-progress-fill" style={{ width: `${state.pct}%` }} />
        </div>
      )}
      {state.kind === 'available' && (
        <>
          <div>
            <ActionButton tone="primary" disabled={dirty} onClick={onInstall}>
              Install and restart
            </ActionButton>
          </div>
          {dirty && <p class="vr-small">{INSTALL_NEEDS_SAVE_HINT}</p>}
        </>
      )}
      {state.kind !== 'available' && !busy && (
        <div>
          <ActionButton disabled={state.kind === 'checking'} onClick={onCheck}>
            {state.kind === 'checking'
              ? 'Checking...'
              : state.kind === 'error'
                ? 'Try again'
                : 'Check for updates'}
          </ActionButton>
        </div>
      )}
    </div>
  );
}

function Section({ title, children }: { title: string; children: ComponentChildren }) {
  return (
    <section class="vr-settings-section" aria-label={title}>
      <h3 class="vr-settings-heading">{title}</h3>
      {children}
    </section>
  );
}

/** The update store's state while the dialog is open; null until the store has spoken. */
function useUpdateState(store: UpdateStore | undefined): UpdateState | null {
  const [state, setState] = useState<UpdateState | null>(null);
  useEffect(() => store?.subscribe(setState), [store]);
  return state;
}

/** Whether the question before an upload is off: null while the setting is being read. */
function usePrivacyQuestionOff(): [boolean | null, () => void] {
  const host = useScheduleHost();
  const [off, setOff] = useState<boolean | null>(null);
  useEffect(() => {
    let live = true;
    host.prefs.get(PRIVACY_NOTICE_KEY).then(
      (value) => live && setOff(value === '1'),
      () => live && setOff(false),
    );
    return () => {
      live = false;
    };
  }, [host]);
  const askAgain = () => {
    host.prefs.set(PRIVACY_NOTICE_KEY, '0').then(
      () => setOff(false),
      () => undefined,
    );
  };
  return [off, askAgain];
}

function KeyboardTable({ platform }: { platform: Parameters<typeof keyboardTableRows>[0] }) {
  return (
    <>
      <table class="vr-keys-table">
        <tbody>
          {keyboardTableRows(platform).map((row) => (
            <tr key={row.label}>
              <th scope="row">{row.label}</th>
              <td>
                {row.keys.map((key, index) => (
                  <Fragment key={key}>
                    {index > 0 && row.separator}
                    {row.boxed ? <kbd class="vr-kbd">{key}</kbd> : key}
                  </Fragment>
                ))}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <p class="vr-small">{cellMovementNote}</p>
    </>
  );
}

interface SettingsBodyProps extends SettingsDialogProps {
  update: UpdateState | null;
  onFeedback(): void;
  onMail(): void;
  /** Back from the feedback form: the focus goes to the button that opened it. */
  backFromFeedback: boolean;
}

function SettingsBody(props: SettingsBodyProps) {
  const host = useScheduleHost();
  const feedbackButton = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (props.backFromFeedback) feedbackButton.current?.querySelector<HTMLElement>('button')?.focus();
  }, []);
  const [privacyOff, askAgain] = usePrivacyQuestionOff();
  const { account } = props;
  const signedIn = account.status === 'signedIn';
  const showUpdates = host.updates !== undefined || host.platform === 'windows';
  return (
    <div class="vr-panel-body vr-settings">
      <Section title="About">
        <p class="vr-settings-row">
          <span class="vr-settings-label">Version</span>
          <span data-testid="settings-version">{`${host.appVersion} for ${props.platformLabel}`}</span>
        </p>
      </Section>
      {showUpdates && (
        <Section title="Updates">
          {host.updates ? (
            <UpdateControls
              state={props.update}
              dirty={props.documentDirty}
              onCheck={() => void host.updates?.check()}
              onInstall={() => void host.updates?.install()}
            />
          ) : (
            <p class="vr-text">Updates come through the Microsoft Store.</p>
          )}
        </Section>
      )}
      <Section title="Saving">
        <label class="vr-check">
          <input
            type="checkbox"
            checked={props.autosave}
            onChange={(event) => props.onAutosaveChange(event.currentTarget.checked)}
          />
          Save Project XML files automatically
        </label>
        <p class="vr-small">
          A few seconds after each change, the file is saved where it is. Other files, and projects opened
          from Vendrix, keep a recovery copy until you save or update them.
        </p>
      </Section>
      <Section title="Feedback">
        <p class="vr-text">
          {account.status === 'signedOut'
            ? 'Sign in to send feedback from here, or email us.'
            : 'Tell the Vendrix team what works and what does not.'}
        </p>
        <div class="vr-settings-actions" ref={feedbackButton}>
          {signedIn && <ActionButton onClick={props.onFeedback}>Send feedback</ActionButton>}
          {account.status === 'signedOut' && props.onSignIn && (
            <ActionButton onClick={props.onSignIn}>Sign in</ActionButton>
          )}
          {!signedIn && <ActionButton onClick={props.onMail}>Email us</ActionButton>}
        </div>
      </Section>
      <Section title="Privacy">
        {privacyOff === true && (
          <div class="vr-settings-actions">
            <p class="vr-text">The question before a file is uploaded is turned off.</p>
            <ActionButton size="compact" onClick={askAgain}>
              Ask again
            </ActionButton>
          </div>
        )}
        {privacyOff === false && <p class="vr-text">{`${PRODUCT_NAME} asks before a file is uploaded.`}</p>}
      </Section>
      <Section title="Keyboard shortcuts">
        <KeyboardTable platform={host.platform} />
      </Section>
    </div>
  );
}

function OpenSettings(props: SettingsDialogProps) {
  const host = useScheduleHost();
  const [view, setView] = useState<'settings' | 'feedback'>('settings');
  const [visitedFeedback, setVisitedFeedback] = useState(false);
  const update = useUpdateState(host.updates);
  const busy = isUpdateBusy(update);
  const title = view === 'feedback' ? 'Send feedback' : 'Settings and about';
  // While an update downloads or installs the program is about to go: nothing closes the dialog.
  const close = () => {
    if (!busy) props.onClose();
  };
  const openMail = () => {
    host
      .openExternal(feedbackMailLink({ appVersion: host.appVersion, platformLabel: props.platformLabel }))
      .catch(() => undefined);
  };
  return (
    <ModalPanel open title={title} onClose={close} width={480} hideTitle className="vr-settings-panel">
      <div class="vr-panel-head">
        <h2 class="vr-panel-title" aria-hidden="true">
          {title}
        </h2>
        {!busy && (
          <button type="button" class="vr-icon-btn" aria-label="Close" title="Close" onClick={close}>
            <CloseIcon />
          </button>
        )}
      </div>
      {view === 'feedback' ? (
        <FeedbackForm
          onSend={props.onSendFeedback}
          onClose={() => setView('settings')}
          onEmailInstead={openMail}
        />
      ) : (
        <SettingsBody
          {...props}
          update={update}
          onFeedback={() => {
            setVisitedFeedback(true);
            setView('feedback');
          }}
          onMail={openMail}
          backFromFeedback={visitedFeedback}
        />
      )}
    </ModalPanel>
  );
}

export function SettingsDialog(props: SettingsDialogProps) {
  return props.open ? <OpenSettings {...props} /> : null;
}
