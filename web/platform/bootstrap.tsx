// How the page comes up: capture errors first, so that nothing later goes unrecorded;
// block the web view's page menu and hand links for a new window to the system; then
// build the host and render the application with it.
// Until the host answers the page stays blank white.
import { render, type ComponentChildren, type VNode } from 'preact';
import { installDragRegions } from './appWindow';
import { suppressContextMenu } from './contextMenu';
import { createDesktopHost, type DesktopHostOptions, type ScheduleHost } from './desktopHost';
import { startErrorCapture } from './errorLog';
import { openExternalLinks } from './linkOpener';
import { markOpenStep } from './openMarks';
import { defaultShellBridge, type ShellBridge } from './shellBridge';
import { loadCurrentWindow, WindowControls } from './windowControls';

export type RenderApp = (host: ScheduleHost, chrome: ComponentChildren) => VNode | Promise<VNode>;

export interface BootstrapOptions {
  bridge?: ShellBridge;
  host?: DesktopHostOptions;
}

/** Runs once when the main program loads; answers the host once the application renders. */
export async function bootstrap(
  renderApp: RenderApp,
  options: BootstrapOptions = {},
): Promise<ScheduleHost | null> {
  startErrorCapture(window);
  suppressContextMenu(document);
  installDragRegions(document, loadCurrentWindow);
  const bridge = options.bridge ?? defaultShellBridge();
  openExternalLinks(document, (address) => bridge.openUrl(address));
  const root = document.getElementById('root');
  if (!root) return null;
  const host = await createDesktopHost(bridge, options.host);
  markOpenStep('host-ready');
  render(await renderApp(host, <WindowControls />), root);
  return host;
}
