// What a build of the page takes from platform/settings.json: the content-security
// policy's connect-src. A release build names only the shell's IPC origin and the cloud
// API; a development build names the local stand-in of the service and the dev servers.
export function connectSources(settings, devBuild) {
  const sources = devBuild
    ? [settings.ipcOrigin, settings.development.apiOrigin, ...settings.devConnectSources]
    : [settings.ipcOrigin, settings.apiOrigin];
  return [...new Set(sources)];
}

export function isDevBuild(env) {
  return ['1', 'on', 'true'].includes(String(env.VENDRIX_DEV_BUILD ?? '').toLowerCase());
}
