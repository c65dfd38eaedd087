// What the host needs of the sign-in client, which lives with the cloud clients. The host
// takes any `SignInClient`; the real one signs in with OAuth through the shell's loopback
// listener and stores the token in the shell's credential store.
import { API_ORIGIN, OAUTH_SCOPE, PRODUCT_LABEL, SIGN_IN_RESOURCE } from '../platform/config';
import { clientName, type HostPlatform } from '../platform/platform';

export interface AccountSession {
  orgId: string;
  orgName: string;
  email: string;
}

/** The token record as the shell's credential store keeps it (snake_case on both sides). */
export interface StoredToken {
  access_token: string;
  expires_at: number;
  org_id: string;
  org_name: string;
  user_id: string;
  email: string;
  client_id: string;
}

export interface SignInClient {
  signIn(): Promise<AccountSession>;
  cancelSignIn(): void;
}

export interface SignInSettings {
  oauthResource: string;
  clientName: string;
  scope: string;
  restBaseUrl: string;
  productLabel: string;
}

export function signInSettings(platform: HostPlatform): SignInSettings {
  return {
    oauthResource: SIGN_IN_RESOURCE,
    clientName: clientName(platform),
    scope: OAUTH_SCOPE,
    restBaseUrl: `${API_ORIGIN}/api`,
    productLabel: PRODUCT_LABEL,
  };
}

const TOKEN_EXPIRY_MARGIN_MS = 300_000;

/** A token counts while its expiry lies more than five minutes ahead. */
export function isTokenFresh(token: StoredToken | null | undefined, now: number = Date.now()): boolean {
  return token !== null && token !== undefined && token.expires_at - TOKEN_EXPIRY_MARGIN_MS > now;
}

export const SIGN_IN_CANCELLED_MARKER = 'SIGN_IN_CANCELLED';

export function isSignInCancelled(error: unknown): boolean {
  const text = error instanceof Error ? error.message : String(error);
  return text.includes(SIGN_IN_CANCELLED_MARKER);
}

/** Stands in until the build carries the OAuth client: every sign-in fails plainly. */
export const signInUnavailable: SignInClient = {
  signIn: () => Promise.reject(new Error('Signing in is not available in this build yet.')),
  cancelSignIn: () => undefined,
};
