// The signed-in account as the page sees it. The token never leaves the shell's credential
// store except to ride, as a bearer token, on requests to the configured API origin.
import { API_ORIGIN } from '../platform/config';
import { SignInCancelledError } from '../platform/hostContext';
import type { ShellBridge, ShellFetch } from '../platform/shellBridge';
import {
  isSignInCancelled,
  isTokenFresh,
  type AccountSession,
  type SignInClient,
  type StoredToken,
} from './signIn';

export interface HostAccount {
  current(): Promise<AccountSession | null>;
  signIn(): Promise<AccountSession>;
  cancelSignIn(): void;
  signOut(): Promise<void>;
  fetch: ShellFetch;
}

export function sessionFromToken(token: StoredToken): AccountSession {
  return { orgId: token.org_id, orgName: token.org_name, email: token.email };
}

function originOf(input: string | URL | Request): string | null {
  try {
    return new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url).origin;
  } catch {
    return null;
  }
}

export function notSignedInResponse(): Response {
  return new Response(JSON.stringify({ error: 'Not signed in' }), {
    status: 401,
    headers: { 'Content-Type': 'application/json' },
  });
}

export function createHostAccount(
  bridge: ShellBridge,
  client: SignInClient,
  apiOrigin: string = API_ORIGIN,
): HostAccount {
  const activeOrg = () => bridge.invoke<string | null>('get_active_org').catch(() => null);

  // Loaded afresh for every use, so a sign-out or a refreshed token is seen at once.
  const loadToken = async (): Promise<StoredToken | null> => {
    const orgId = await activeOrg();
    if (!orgId) return null;
    const token = await bridge.invoke<StoredToken | null>('load_token', { orgId }).catch(() => null);
    return isTokenFresh(token) ? token : null;
  };

  return {
    current: async () => {
      const token = await loadToken();
      return token ? sessionFromToken(token) : null;
    },
    signIn: async () => {
      try {
        const session = await client.signIn();
        return { orgId: session.orgId, orgName: session.orgName, email: session.email };
      } catch (error) {
        if (isSignInCancelled(error)) throw new SignInCancelledError();
        throw error;
      }
    },
    cancelSignIn: () => client.cancelSignIn(),
    signOut: async () => {
      const orgId = await activeOrg();
      if (orgId) await bridge.invoke('clear_token', { orgId }).catch(() => undefined);
      await bridge.invoke('clear_active_org').catch(() => undefined);
    },
    fetch: async (input, init) => {
      const token = await loadToken();
      if (!token) return notSignedInResponse();
      const headers = new Headers(init?.headers ?? (input instanceof Request ? input.headers : undefined));
      // The bearer token goes to the service's own API and nowhere else, whatever other
      // addresses the HTTP scope admits.
      if (originOf(input) === apiOrigin) headers.set('Authorization', `Bearer ${token.access_token}`);
      return bridge.fetch(input, { ...init, headers });
    },
  };
}

/**
 * The account as screens show it: still being asked, not offered by this host at all,
 * signed out (with the reason when a sign-in failed or expired), signing in, or signed in.
 */
export type AccountState =
  | { status: 'loading' }
  | { status: 'unavailable' }
  | { status: 'signedOut'; error?: string }
  | { status: 'signingIn' }
  | { status: 'signedIn'; session: AccountSession };
