// Which desktop the page runs on, read from the web view's user agent. This build runs on
// Linux: it reports Linux and never passes itself off as another system.

export type AgentPlatform = 'macos' | 'windows' | 'linux' | 'other';
export type HostPlatform = 'macos' | 'windows' | 'linux';

function currentAgent(): string {
  return typeof navigator === 'undefined' ? '' : (navigator.userAgent ?? '');
}

export function platformOf(agent: string = currentAgent()): AgentPlatform {
  const lower = agent.toLowerCase();
  if (lower.includes('macintosh')) return 'macos';
  if (lower.includes('windows')) return 'windows';
  if (lower.includes('linux')) return 'linux';
  return 'other';
}

export function isMac(agent: string = currentAgent()): boolean {
  return platformOf(agent) === 'macos';
}

/** Only the Windows and macOS builds carry a self-updater. */
export function updaterSupported(agent: string = currentAgent()): boolean {
  const platform = platformOf(agent);
  return platform === 'macos' || platform === 'windows';
}

export const IS_MAC = isMac();
export const UPDATER_SUPPORTED = updaterSupported();

/** The platform the host reports: an agent that names no system is this Linux build. */
export function hostPlatformOf(agent: string = currentAgent()): HostPlatform {
  const platform = platformOf(agent);
  return platform === 'other' ? 'linux' : platform;
}

const CLIENT_SYSTEM_NAMES: Record<HostPlatform, string> = {
  windows: 'Windows',
  macos: 'macOS',
  linux: 'Linux',
};

/** The name the program registers itself under with the sign-in service. */
export function clientName(platform: HostPlatform): string {
  return `Vendrix Schedule (${CLIENT_SYSTEM_NAMES[platform]})`;
}
