import { describe, expect, it } from 'vitest';
import { clientName, hostPlatformOf, isMac, platformOf, updaterSupported } from './platform';

describe('platform', () => {
  it.each([
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15', 'macos', 'macos', true],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36', 'windows', 'windows', true],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)', 'linux', 'linux', false],
    ['MACINTOSH', 'macos', 'macos', true],
    ['Node.js/20', 'other', 'linux', false],
  ])('%s', (agent, platform, host, updater) => {
    expect(platformOf(agent)).toBe(platform);
    expect(hostPlatformOf(agent)).toBe(host);
    expect(isMac(agent)).toBe(platform === 'macos');
    expect(updaterSupported(agent)).toBe(updater);
  });

  it('names the client after the platform', () => {
    expect(clientName('linux')).toBe('Vendrix Schedule (Linux)');
    expect(clientName('windows')).toBe('Vendrix Schedule (Windows)');
    expect(clientName('macos')).toBe('Vendrix Schedule (macOS)');
  });
});
