import { describe, expect, it } from 'vitest';
import { createHostAccount } from './account';
import { SignInCancelledError } from '../platform/hostContext';
import type { SignInClient, StoredToken } from './signIn';
import { FakeShellBridge } from '../platform/testing/fakeShellBridge';

function token(expiresInMs: number): StoredToken {
  return {
    access_token: 'secret-access',
    expires_at: Date.now() + expiresInMs,
    org_id: 'org-1',
    org_name: 'Acme',
    user_id: 'u-1',
    email: 'ana@acme.test',
    client_id: 'c-1',
  };
}

function signedIn(expiresInMs = 3_600_000) {
  return new FakeShellBridge()
    .answer('get_active_org', 'org-1')
    .on('load_token', (args) => (args.orgId === 'org-1' ? token(expiresInMs) : null))
    .onFetch(() => new Response('{}', { status: 200 }));
}

const client = (signIn: () => Promise<unknown>): SignInClient => ({
  signIn: signIn as SignInClient['signIn'],
  cancelSignIn: () => undefined,
});
const idle = client(() => Promise.resolve({ orgId: 'o', orgName: 'O', email: 'e' }));

describe('HostAccount.fetch', () => {
  it('answers 401 without any request when signed out', async () => {
    const bridge = new FakeShellBridge().answer('get_active_org', null);
    const response = await createHostAccount(bridge, idle).fetch('https://api.vendrix.example/api/projects');
    expect(response.status).toBe(401);
    expect(response.headers.get('content-type')).toBe('application/json');
    expect(await response.text()).toBe('{"error":"Not signed in"}');
    expect(bridge.fetches()).toHaveLength(0);
  });

  it.each([
    ['the active org fails', new FakeShellBridge().fail('get_active_org', 'store locked')],
    [
      'the token fails to load',
      new FakeShellBridge().answer('get_active_org', 'org-1').fail('load_token', 'locked'),
    ],
    ['the token expires within five minutes', signedIn(240_000)],
  ])('counts as signed out when %s', async (_name, bridge) => {
    const account = createHostAccount(bridge, idle);
    expect(await account.current()).toBeNull();
    expect((await account.fetch('https://api.vendrix.example/api/me')).status).toBe(401);
    expect(bridge.fetches()).toHaveLength(0);
  });

  it.each([
    ['https://api.vendrix.example/api/projects', true],
    ['https://api.vendrix.example:443/api/projects', true],
    ['https://auth.vendrix.example/token', false],
    ['https://api.vendrix.example.attacker.test/api', false],
    ['http://api.vendrix.example/api/projects', false],
    ['https://api.vendrix.example:8443/api/projects', false],
    ['not a url', false],
  ])('sends the bearer token to %s: %s', async (url, attached) => {
    const bridge = signedIn();
    await createHostAccount(bridge, idle)
      .fetch(url, { headers: { Authorization: 'Basic caller', 'X-Other': '1' } })
      .catch(() => undefined);
    const sent = new Headers(bridge.fetches()[0]?.init?.headers);
    expect(sent.get('x-other')).toBe('1');
    expect(sent.get('authorization')).toBe(attached ? 'Bearer secret-access' : 'Basic caller');
  });

  it('keeps the headers of a Request given without init', async () => {
    const bridge = signedIn();
    await createHostAccount(bridge, idle).fetch(
      new Request('https://api.vendrix.example/api/x', {
        method: 'PUT',
        headers: { 'X-Kind': 'plan' },
        body: 'b',
      }),
    );
    const [call] = bridge.fetches();
    const sent = new Headers(call?.init?.headers);
    expect(sent.get('x-kind')).toBe('plan');
    expect(sent.get('authorization')).toBe('Bearer secret-access');
  });

  it('loads the token afresh for every request', async () => {
    const bridge = signedIn();
    const account = createHostAccount(bridge, idle);
    await account.fetch('https://api.vendrix.example/a');
    bridge.answer('get_active_org', null);
    expect((await account.fetch('https://api.vendrix.example/b')).status).toBe(401);
    expect(bridge.invocations('get_active_org')).toHaveLength(2);
  });
});

describe('HostAccount session', () => {
  it('reports the session of a fresh token', async () => {
    const account = createHostAccount(signedIn(300_001 + 1000), idle);
    expect(await account.current()).toEqual({ orgId: 'org-1', orgName: 'Acme', email: 'ana@acme.test' });
  });

  it.each([
    ['a cancel marker in an Error', new Error('oauth: SIGN_IN_CANCELLED by user'), SignInCancelledError],
    ['a cancel marker in a plain text', 'SIGN_IN_CANCELLED', SignInCancelledError],
    ['any other failure', new Error('Sign-in failed a security check (state mismatch).'), Error],
  ])('signIn turns %s into the right failure', async (_name, failure, kind) => {
    const account = createHostAccount(
      new FakeShellBridge(),
      client(() => Promise.reject(failure)),
    );
    const result = account.signIn();
    await expect(result).rejects.toBeInstanceOf(kind);
    if (kind === SignInCancelledError)
      await expect(result).rejects.toMatchObject({ message: 'signin_cancelled' });
    else await expect(result).rejects.toBe(failure);
  });

  it('signIn answers only the session fields', async () => {
    const account = createHostAccount(
      new FakeShellBridge(),
      client(() => Promise.resolve({ orgId: 'o', orgName: 'O', email: 'e', extra: 1 })),
    );
    expect(await account.signIn()).toEqual({ orgId: 'o', orgName: 'O', email: 'e' });
  });

  it('signOut clears the token and the active org, and never fails', async () => {
    const bridge = signedIn().fail('clear_token', 'locked').fail('clear_active_org', 'locked');
    await expect(createHostAccount(bridge, idle).signOut()).resolves.toBeUndefined();
    expect(bridge.log()).toEqual(['invoke get_active_org', 'invoke clear_token', 'invoke clear_active_org']);
    expect(bridge.invocations('clear_token')[0]?.args).toEqual({ orgId: 'org-1' });

    const none = new FakeShellBridge().answer('get_active_org', null).answer('clear_active_org', null);
    await createHostAccount(none, idle).signOut();
    expect(none.log()).toEqual(['invoke get_active_org', 'invoke clear_active_org']);
  });
});
