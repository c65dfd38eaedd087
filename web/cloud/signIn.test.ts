import { describe, expect, it } from 'vitest';
import { isSignInCancelled, isTokenFresh, signInSettings, type StoredToken } from './signIn';

const at = (expires_at: number): StoredToken => ({
  access_token: 'a',
  expires_at,
  org_id: 'o',
  org_name: 'O',
  user_id: 'u',
  email: 'e',
  client_id: 'c',
});

describe('sign-in helpers', () => {
  it('a token counts only while it expires more than five minutes ahead', () => {
    const now = 1_000_000_000;
    expect(isTokenFresh(at(now + 300_000), now)).toBe(false);
    expect(isTokenFresh(at(now + 300_001), now)).toBe(true);
    expect(isTokenFresh(null, now)).toBe(false);
  });

  it('recognises the cancel marker in errors and texts', () => {
    expect(isSignInCancelled(new Error('x SIGN_IN_CANCELLED'))).toBe(true);
    expect(isSignInCancelled('SIGN_IN_CANCELLED')).toBe(true);
    expect(isSignInCancelled(new Error('sign_in_cancelled'))).toBe(false);
  });

  it('registers under the name of the platform it runs on', () => {
    expect(signInSettings('linux')).toEqual({
      oauthResource: 'https://auth.vendrix.example/mcp',
      clientName: 'Vendrix Schedule (Linux)',
      scope: 'schedule',
      restBaseUrl: 'https://api.vendrix.example/api',
      productLabel: 'Vendrix Schedule',
    });
    expect(signInSettings('macos').clientName).toBe('Vendrix Schedule (macOS)');
  });
});
