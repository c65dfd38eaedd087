// When drawing the frame fails, everything is replaced by a crash screen: the window can
// still be moved and closed (without the unsaved-changes question, since nothing can be
// saved from here), the failure is kept in the error log, and its details can be copied.
import { Component, type ComponentChildren } from 'preact';
import type { ScheduleHost } from '../platform/desktopHost';
import { ActionButton } from '../widgets/buttons';
import { TitleBar } from './TitleBar';

interface CrashState {
  error: unknown;
  componentStack: string;
  copied: boolean;
}

export interface CrashBoundaryProps {
  host: ScheduleHost;
  platformLabel: string;
  chrome?: ComponentChildren;
  children?: ComponentChildren;
  /** Reloads the page; tests give their own. */
  reload?: () => void;
  /** The web view's clipboard; null where there is none. */
  clipboard?: Pick<Clipboard, 'writeText'> | null;
}

function describe(error: unknown): { title: string; stack: string } {
  if (error instanceof Error) return { title: `${error.name}: ${error.message}`, stack: error.stack ?? '' };
  return { title: String(error), stack: '' };
}

/** The failure as the details box and the error log show it. */
export function crashDetails(error: unknown, componentStack: string): string {
  const { title, stack } = describe(error);
  return [title, stack, componentStack].filter((part) => part.trim() !== '').join('\n');
}

/** Draws the window buttons unless they themselves are what fails. */
export class ChromeBoundary extends Component<{ children?: ComponentChildren }, { failed: boolean }> {
  override state = { failed: false };
  static override getDerivedStateFromError() {
    return { failed: true };
  }
  override render() {
    return this.state.failed ? null : this.props.children;
  }
}

export class CrashBoundary extends Component<CrashBoundaryProps, CrashState | { error: null }> {
  override state: CrashState | { error: null } = { error: null };

  static override getDerivedStateFromError(error: unknown) {
    return { error, componentStack: '', copied: false };
  }

  override componentDidCatch(error: unknown, info: { componentStack?: string }) {
    const componentStack = info?.componentStack ?? '';
    this.setState({ error, componentStack, copied: false });
    const { host } = this.props;
    host.window.setDirty(false).catch(() => undefined);
    try {
      const { title, stack } = describe(error);
      host.diagnostics.recordError(title, [stack, componentStack].filter((s) => s !== '').join('\n'));
    } catch {
      // The crash screen shows whatever the log does.
    }
  }

  private copyDetails = async () => {
    const clipboard =
      this.props.clipboard === undefined ? (globalThis.navigator?.clipboard ?? null) : this.props.clipboard;
    const state = this.state;
    if (!clipboard || state.error === null) return;
    const { host, platformLabel } = this.props;
    const details = crashDetails(state.error, (state as CrashState).componentStack);
    let report = '';
    try {
      report = host.diagnostics.report();
    } catch {
      report = '';
    }
    try {
      await clipboard.writeText(
        `Vendrix Schedule ${host.appVersion} on ${platformLabel}\n\n${report || details}`,
      );
      this.setState({ copied: true });
    } catch {
      this.setState({ copied: false });
    }
  };

  override render() {
    const state = this.state;
    if (state.error === null) return this.props.children;
    const { componentStack, copied } = state as CrashState;
    const reload =
      this.props.reload ??
      (() => {
        try {
          location.reload();
        } catch {
          // Nothing more can be done from here.
        }
      });
    return (
      <div class="vr-app" data-testid="app-crashed">
        <TitleBar chrome={this.props.chrome ? <ChromeBoundary>{this.props.chrome}</ChromeBoundary> : null} />
        <div class="vr-center">
          <div class="vr-notice" role="alert">
            <h1 class="vr-notice-title">Vendrix Schedule hit an error</h1>
            <p class="vr-text">
              Reloading usually fixes it. Opening your file again offers any recovery copy saved while you
              worked.
            </p>
            <div class="vr-notice-actions">
              <ActionButton onClick={() => void this.copyDetails()}>
                {copied ? 'Copied' : 'Copy details'}
              </ActionButton>
              <ActionButton tone="primary" autofocus onClick={reload}>
                Reload
              </ActionButton>
            </div>
            <pre class="vr-crash-details">{crashDetails(state.error, componentStack)}</pre>
          </div>
        </div>
      </div>
    );
  }
}
