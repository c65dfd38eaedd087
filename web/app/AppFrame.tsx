// The whole content of the window: the title bar standing in for the system's, the
// screen the document state asks for, and the frame's dialogs. The root carries the
// theme; dropped files never make the web view navigate (the shell takes them).
import type { ComponentChildren, VNode } from 'preact';
import { useEffect } from 'preact/hooks';
import { useFullScreen, type FullScreen } from '../commands/fullScreen';
import type { OpenState } from '../document/appState';
import type { ScheduleController } from '../document/controller';
import { UploadConsentDialog } from '../dialogs/UploadConsentDialog';
import { useScheduleHost } from '../platform/hostContext';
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

export function AppFrame({ ctl, platformLabel, chrome, editor }: AppFrameProps) {
  const host = useScheduleHost();
  const fullScreen = useFullScreen(host);
  const state = ctl.state;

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
        <TitleBar fileName={titleFileName(ctl)} chrome={chrome} mac={host.platform === 'macos'} />
      )}
      {screen}
    </div>
  );
}
