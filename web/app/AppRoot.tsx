// The application root: the host for every screen, the crash boundary around the frame,
// and the controller that lives as long as the page.
import type { ComponentChildren } from 'preact';
import type { ScheduleController } from '../document/controller';
import type { ScheduleHost } from '../platform/desktopHost';
import { ScheduleHostProvider } from '../platform/hostContext';
import { AppFrame, type AppFrameProps } from './AppFrame';
import { CrashBoundary } from './CrashBoundary';
import { platformLabels } from './home/homeTexts';
import { useScheduleController } from './useController';

export interface AppRootProps {
  host: ScheduleHost;
  chrome?: ComponentChildren;
  /** Makes the controller over the host (the page's entry gives the real one). */
  createController: (host: ScheduleHost) => ScheduleController;
  editor: AppFrameProps['editor'];
}

function ControlledFrame({
  host,
  chrome,
  createController,
  editor,
  platformLabel,
}: AppRootProps & { platformLabel: string }) {
  const ctl = useScheduleController(() => createController(host));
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
