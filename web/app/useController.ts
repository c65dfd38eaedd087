// The controller lives as long as the page; the frame draws again after every change of
// its state or side state.
import { useEffect, useReducer, useState } from 'preact/hooks';
import type { ScheduleController } from '../document/controller';

/** Builds the controller once, redraws on each of its changes and disposes of it with the frame. */
export function useScheduleController(create: () => ScheduleController): ScheduleController {
  const [controller] = useState(create);
  const [, redraw] = useReducer((n: number, _: undefined) => n + 1, 0);
  useEffect(() => {
    const stop = controller.subscribe(() => redraw(undefined));
    return () => {
      stop();
      controller.dispose();
    };
  }, [controller]);
  return controller;
}
