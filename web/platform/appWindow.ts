// Control of the program's window. The window has no system frame, so the page draws the
// title bar and its buttons and asks the shell to minimize, maximize, close or move it.
import { defaultShellBridge, type ShellBridge, type StopListening } from './shellBridge';

export const MAIN_WINDOW = 'main';
export const WINDOW_RESIZED_EVENT = 'window:resized';
/** Elements carrying this attribute move the window when dragged (the title bar). */
export const DRAG_REGION_ATTRIBUTE = 'data-window-drag-region';

export interface WindowSize {
  width: number;
  height: number;
}

export interface AppWindow {
  readonly label: string;
  isMaximized(): Promise<boolean>;
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  close(): Promise<void>;
  setFullscreen(on: boolean): Promise<void>;
  startDragging(): Promise<void>;
  onResized(handler: (size: WindowSize) => void): Promise<StopListening>;
}

export function windowCommand(name: string): string {
  return `plugin:window|${name}`;
}

export function appWindow(bridge: ShellBridge, label: string = MAIN_WINDOW): AppWindow {
  // Each call names its command in full through windowCommand, so the names the
  // page uses can be read off the source.
  const run = async (command: string, args: Record<string, unknown> = {}) => {
    await bridge.invoke(command, { label, ...args });
  };
  return {
    label,
    isMaximized: async () =>
      (await bridge.invoke<boolean>(windowCommand('is_maximized'), { label })) === true,
    minimize: () => run(windowCommand('minimize')),
    toggleMaximize: () => run(windowCommand('toggle_maximize')),
    close: () => run(windowCommand('close')),
    setFullscreen: (on) => run(windowCommand('set_fullscreen'), { value: on }),
    startDragging: () => run(windowCommand('start_dragging')),
    onResized: (handler) =>
      bridge.listen<WindowSize>(WINDOW_RESIZED_EVENT, (event) => handler(event.payload)),
  };
}

/** The window this page runs in. */
export function getCurrentWindow(): AppWindow {
  return appWindow(defaultShellBridge());
}

// Controls inside a drag region keep their own mouse handling.
const INTERACTIVE = 'button, a, input, textarea, select, [contenteditable]:not([contenteditable="false"])';

/**
 * Starts a window move when the primary button goes down on a drag region, and toggles
 * maximize on a double click there, as a system title bar does.
 */
export function installDragRegions(
  target: Document,
  current: () => Promise<AppWindow | null>,
): StopListening {
  const inRegion = (event: MouseEvent): boolean => {
    const element = event.target instanceof Element ? event.target : null;
    if (!element || event.button !== 0) return false;
    return element.closest(`[${DRAG_REGION_ATTRIBUTE}]`) !== null && element.closest(INTERACTIVE) === null;
  };
  const onMouseDown = (event: MouseEvent) => {
    if (!inRegion(event) || event.detail > 1) return;
    void current()
      .then((win) => win?.startDragging())
      .catch(() => undefined);
  };
  const onDoubleClick = (event: MouseEvent) => {
    if (!inRegion(event)) return;
    void current()
      .then((win) => win?.toggleMaximize())
      .catch(() => undefined);
  };
  target.addEventListener('mousedown', onMouseDown);
  target.addEventListener('dblclick', onDoubleClick);
  return () => {
    target.removeEventListener('mousedown', onMouseDown);
    target.removeEventListener('dblclick', onDoubleClick);
  };
}
