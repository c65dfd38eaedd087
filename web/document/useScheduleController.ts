// The controller for the life of the page's frame: built once over the host,
// drawn again after every change, and ended when the frame goes.
import { useEffect, useState } from 'preact/hooks';
import type { ScheduleHost } from '../platform/desktopHost';
import { createScheduleController, type ScheduleController } from './controller';
import { createCoreDocument } from './coreDocument';
import type { DocumentCloud } from './documentCloud';
import type { DocumentCore } from './documentCore';

export interface ScheduleControllerOptions {
  /** The schedule core (default: the page's module and its parse worker). */
  core?: () => DocumentCore;
  cloud?: DocumentCloud;
}

export function useScheduleController(
  host: ScheduleHost,
  options: ScheduleControllerOptions = {},
): ScheduleController {
  const [controller] = useState(() =>
    createScheduleController({
      host,
      core: (options.core ?? createCoreDocument)(),
      ...(options.cloud ? { cloud: options.cloud } : {}),
    }),
  );
  const [, redraw] = useState(0);
  useEffect(() => {
    const stop = controller.subscribe(() => redraw((n) => n + 1));
    // A change between the first drawing and this subscription is drawn now.
    redraw((n) => n + 1);
    return () => {
      stop();
      controller.dispose();
    };
  }, [controller]);
  return controller;
}
