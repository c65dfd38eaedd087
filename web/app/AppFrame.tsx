// The whole content of the window: the title bar standing in for the system's, the
// screen the document state asks for, and the frame's dialogs. The root carries the
// theme; dropped files never make the web view navigate (the shell takes them).
import type { ComponentChildren, VNode } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import type { AccountState } from '../cloud/account';
import { sendFeedback } from '../cloud/feedback';
import { useFullScreen, type FullScreen } from '../commands/fullScreen';
import type { OpenDocument, OpenState } from '../document/appState';
import type { ScheduleController } from '../document/controller';
import { SettingsDialog } from '../dialogs/SettingsDialog';
import { UploadConsentDialog } from '../dialogs/UploadConsentDialog';
import { useScheduleHost } from '../platform/hostContext';
import { SettingsIcon } from '../widgets/icons';
import { sessionFactsOf } from './editor/documentViews';
import { HomeScreen } from './home/HomeScreen';
import { LoadingNotice, OpenErrorNotice } from './notices';
import { TitleBar } from './TitleBar';

/** What the editor screen is given to draw an open document. */
export interface EditorScreenProps {
  ctl: ScheduleController;
  state: OpenState;
  fullScreen: FullScreen;
  platformLabel: string;
}

export interface AppFrameProps {
  ctl: ScheduleController;
  platformLabel: string;
  chrome?: ComponentChildren;
  /** Draws the editor of an open document. */
  editor: (props: EditorScreenProps) => VNode;
}

function cancelFileNavigation(event: Event) {
  event.preventDefault();
}

/** The file named in the title bar: the open document's, else the one being opened. */
function titleFileName(ctl: ScheduleController): string | null {
  const state = ctl.state;
  switch (state.status) {
    case 'home':
      return null;
    case 'open':
      return state.doc.file.name;
    default:
      return state.file.name;
  }
}

/** The document the screen shows: the open one, else the one a failed or pending open would return to. */
function documentInView(ctl: ScheduleController): OpenDocument | null {
  const state = ctl.state;
  if (state.status === 'open') return state.doc;
  return state.status === 'home' ? null : state.previous;
}

/**
 * The account as the frame shows it. This build signs nobody in yet, so without a session
 * the host offers no account at all (no Sign in button leads nowhere).
 */
function accountStateOf(ctl: ScheduleController): AccountState {
  return ctl.account ? { status: 'signedIn', session: ctl.account } : { status: 'unavailable' };
}

export function AppFrame({ ctl, platformLabel, chrome, editor }: AppFrameProps) {
  const host = useScheduleHost();
  const fullScreen = useFullScreen(host);
  const state = ctl.state;
  const [settingsOpen, setSettingsOpen] = useState(false);
  const inView = documentInView(ctl);

  useEffect(() => {
    if (state.status !== 'open' && fullScreen.fullScreen) fullScreen.exit();
  }, [state.status, fullScreen.fullScreen]);

  // Anywhere on the page, not only over the frame's own elements.
  useEffect(() => {
    document.addEventListener('dragover', cancelFileNavigation);
    document.addEventListener('drop', cancelFileNavigation);
    return () => {
      document.removeEventListener('dragover', cancelFileNavigation);
      document.removeEventListener('drop', cancelFileNavigation);
    };
  }, []);

  const home = (
    <HomeScreen
      ctl={ctl}
      platform={host.platform}
      platformLabel={platformLabel}
      appVersion={host.appVersion}
    />
  );

  let screen: ComponentChildren;
  switch (state.status) {
    case 'home':
      screen = home;
      break;
    case 'loading':
      screen = <LoadingNotice file={state.file} step={state.step} />;
      break;
    case 'error':
      screen = (
        <OpenErrorNotice
          file={state.file}
          message={state.message}
          backToDocument={state.previous !== null}
          onBack={() => ctl.dismissError()}
          onOpenAnother={() => void ctl.pickAndOpen()}
        />
      );
      break;
    case 'consent':
      screen = (
        <>
          {state.previous
            ? editor({
                ctl,
                state: { status: 'open', doc: state.previous, dialog: null, consentFor: null, busy: null },
                fullScreen,
                platformLabel,
              })
            : home}
          <UploadConsentDialog
            open
            purpose="open"
            fileName={state.file.name}
            local={false}
            onAccept={(dontAskAgain) => void ctl.acceptConsent(dontAskAgain)}
            onCancel={() => ctl.declineConsent()}
          />
        </>
      );
      break;
    case 'open':
      screen = editor({ ctl, state, fullScreen, platformLabel });
      break;
  }

  return (
    <div class="vr-app" data-fullscreen={fullScreen.fullScreen ? '' : undefined}>
      {!fullScreen.fullScreen && (
        <TitleBar
          fileName={titleFileName(ctl)}
          chrome={chrome}
          mac={host.platform === 'macos'}
          tools={
            <button
              type="button"
              class="vr-icon-btn vr-settings-btn"
              aria-label="Settings and about"
              title="Settings and about"
              onClick={() => setSettingsOpen(true)}
            >
              <SettingsIcon />
            </button>
          }
        />
      )}
      {screen}
      <SettingsDialog
        open={settingsOpen}
        onClose={() => setSettingsOpen(false)}
        documentDirty={settingsOpen && inView !== null && sessionFactsOf(inView).dirty}
        platformLabel={platformLabel}
        account={accountStateOf(ctl)}
        onSendFeedback={(draft) =>
          sendFeedback({
            fetch: host.account.fetch,
            apiBase: host.urls.api,
            draft,
            appVersion: host.appVersion,
            platform: host.platform,
          })
        }
        autosave={ctl.autosave}
        onAutosaveChange={(on) => void ctl.setAutosave(on)}
      />
    </div>
  );
}
