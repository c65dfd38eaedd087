// Hands the one host adapter to every screen below it.
import { createContext, type ComponentChildren } from 'preact';
import { useContext } from 'preact/hooks';
import type { ScheduleHost } from './desktopHost';

export const PRIVACY_NOTICE_KEY = 'privacyNoticeDismissed';
export const AUTOSAVE_KEY = 'autosaveProjectXml';

/** The user closed the person-check window: flows end quietly. */
export class CaptchaCancelledError extends Error {
  constructor() {
    super('captcha_cancelled');
    this.name = 'CaptchaCancelledError';
  }
}

/** The user cancelled a sign-in: flows end quietly. */
export class SignInCancelledError extends Error {
  constructor() {
    super('signin_cancelled');
    this.name = 'SignInCancelledError';
  }
}

const HostContext = createContext<ScheduleHost | null>(null);

export function ScheduleHostProvider({
  host,
  children,
}: {
  host: ScheduleHost;
  children?: ComponentChildren;
}) {
  return <HostContext.Provider value={host}>{children}</HostContext.Provider>;
}

export function useScheduleHost(): ScheduleHost {
  const host = useContext(HostContext);
  if (!host) throw new Error('useScheduleHost: no ScheduleHostProvider above this component');
  return host;
}
