// The application root: the host for every screen, the crash boundary around the frame,
// and the controller that lives as long as the page.
import type { ComponentChildren } from 'preact';
import type { ScheduleHost } from '../platform/desktopHost';
import { ScheduleHostProvider } from '../platform/hostContext';
import { useScheduleController, type ScheduleControllerOptions } from '../document/useScheduleController';
import { AppFrame, type AppFrameProps } from './AppFrame';
import { CrashBoundary } from './CrashBoundary';
import { platformLabels } from './home/homeTexts';

export interface AppRootProps {
  host: ScheduleHost;
  chrome?: ComponentChildren;
  /** The controller's core and cloud (default: the page's own core). */
  controller?: ScheduleControllerOptions;
  editor: AppFrameProps['editor'];
}

function ControlledFrame({
  host,
  chrome,
  controller,
  editor,
  platformLabel,
}: AppRootProps & { platformLabel: string }) {
  const ctl = useScheduleController(host, controller);
  return <AppFrame ctl={ctl} platformLabel={platformLabel} chrome={chrome} editor={editor} />;
}

export function AppRoot(props: AppRootProps) {
  const platformLabel = platformLabels[props.host.platform];
  return (
    <ScheduleHostProvider host={props.host}>
      <CrashBoundary host={props.host} platformLabel={platformLabel} chrome={props.chrome}>
        <ControlledFrame {...props} platformLabel={platformLabel} />
      </CrashBoundary>
    </ScheduleHostProvider>
  );
}
