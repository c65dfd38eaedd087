import { describe, expect, it } from 'vitest';
// @ts-expect-error: a plain build script without its own types
import { connectSources, isDevBuild } from './buildSettings.mjs';
import settings from './platform/settings.json';
import { API_ORIGIN, CAPTCHA_BRIDGE_URL, IS_DEVELOPMENT_BUILD, SIGN_IN_RESOURCE } from './platform/config';

const loopback = /\/\/(127\.0\.0\.1|localhost)[:/]/;

describe('service origins by build', () => {
  it('a release page connects only to the IPC channel and the configured API', () => {
    const sources: string[] = connectSources(settings, false);
    expect(sources).toEqual(['ipc://localhost', 'https://api.vendrix.example']);
    expect(sources.some((s) => loopback.test(s))).toBe(false);
  });

  it('a development page connects to the local stand-in instead', () => {
    const sources: string[] = connectSources(settings, true);
    expect(sources).toContain('http://127.0.0.1:3001');
    expect(sources).not.toContain('https://api.vendrix.example');
    expect(new Set(sources).size).toBe(sources.length);
    for (const origin of Object.values(settings.development)) expect(origin).toBe('http://127.0.0.1:3001');
  });

  it.each([
    [{ VENDRIX_DEV_BUILD: '1' }, true],
    [{ VENDRIX_DEV_BUILD: 'ON' }, true],
    [{ VENDRIX_DEV_BUILD: '0' }, false],
    [{}, false],
  ])('VENDRIX_DEV_BUILD in %j makes a development build: %s', (env, dev) => {
    expect(isDevBuild(env)).toBe(dev);
  });

  it('pages built without the development flag keep the configured origins', () => {
    expect(IS_DEVELOPMENT_BUILD).toBe(false);
    expect(API_ORIGIN).toBe('https://api.vendrix.example');
    expect(SIGN_IN_RESOURCE).toBe('https://auth.vendrix.example/mcp');
    expect(CAPTCHA_BRIDGE_URL).toBe(
      'https://www.vendrix.example/captcha-bridge?return=vendrix-schedule%3A%2F%2Fcaptcha',
    );
  });
});
