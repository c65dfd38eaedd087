// The self-update and relaunch plug-ins of a build that has them, reached through the
// shell. The Linux build has neither: the update client never loads this module there.
import type { DownloadEvent, PendingUpdate, ProcessModule, UpdaterModule } from './updates';
import type { ShellBridge } from '../platform/shellBridge';

export const UPDATER_DOWNLOAD_EVENT = 'updater:download';

interface UpdateAnswer {
  rid: number;
  version: string;
}

export function updaterModule(bridge: ShellBridge): UpdaterModule {
  return {
    check: async () => {
      const answer = await bridge.invoke<UpdateAnswer | null>('plugin:updater|check');
      if (!answer) return null;
      const update: PendingUpdate = {
        version: answer.version,
        downloadAndInstall: async (onEvent) => {
          const stop = await bridge.listen<DownloadEvent & { rid: number }>(
            UPDATER_DOWNLOAD_EVENT,
            ({ payload }) => {
              if (payload.rid === answer.rid) onEvent(payload);
            },
          );
          try {
            await bridge.invoke('plugin:updater|download_and_install', { rid: answer.rid });
          } finally {
            stop();
          }
        },
      };
      return update;
    },
  };
}

export function processModule(bridge: ShellBridge): ProcessModule {
  return {
    relaunch: async () => {
      await bridge.invoke('plugin:process|restart');
    },
  };
}
