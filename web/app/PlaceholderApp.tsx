// The application root until the real frame and screens land: a title bar that moves the
// window, the window buttons, and a home screen that proves the core and the shell answer.
import type { ComponentChildren } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { coreVersion, loadCore } from '../core/bridge';
import { DRAG_REGION_ATTRIBUTE } from '../platform/appWindow';
import type { ScheduleHost } from '../platform/desktopHost';
import { appendErrorLog, describeError } from '../platform/errorLog';
import { ScheduleHostProvider, useScheduleHost } from '../platform/hostContext';

function useCoreVersion(): string | null {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    loadCore().then(
      (core) => setVersion(coreVersion(core)),
      (error: unknown) => {
        const { message, stack } = describeError(error);
        appendErrorLog('error', message, stack);
        setVersion('unavailable');
      },
    );
  }, []);
  return version;
}

function Home() {
  const host = useScheduleHost();
  const core = useCoreVersion();
  return (
    <main class="home">
      <h1>Vendrix Schedule</h1>
      <p data-testid="app-version">Version {host.appVersion}</p>
      {core !== null && <p data-testid="core-version">Core {core}</p>}
    </main>
  );
}

export function PlaceholderApp({ host, chrome }: { host: ScheduleHost; chrome?: ComponentChildren }) {
  const dragRegion = { [DRAG_REGION_ATTRIBUTE]: '' };
  return (
    <ScheduleHostProvider host={host}>
      <div class="vr-app">
        <header class="vr-titlebar" {...dragRegion}>
          <span class="vr-titlebar-brand">Vendrix Schedule</span>
          <span class="vr-titlebar-chrome">{chrome}</span>
        </header>
        <Home />
      </div>
    </ScheduleHostProvider>
  );
}
