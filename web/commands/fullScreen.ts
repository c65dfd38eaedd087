// Full screen: the plan fills the screen without the title bar and the status bar. The
// state changes only once the window did, so a refused request leaves nothing half done.
import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { isTypingField } from './keys';

export interface FullScreenHost {
  setFullscreen?: (on: boolean) => Promise<void>;
}

export interface FullScreen {
  supported: boolean;
  fullScreen: boolean;
  toggle(): void;
  exit(): void;
}

/** Escape belongs to an open dialog or menu, or to the field it was typed in. */
export function escapeIsTaken(event: KeyboardEvent, doc: Document = document): boolean {
  if (doc.querySelector('[role="dialog"], [role="menu"]')) return true;
  return isTypingField(event.target);
}

export function useFullScreen(host: FullScreenHost, target?: Document): FullScreen {
  const setFullscreen = host.setFullscreen;
  const [fullScreen, setState] = useState(false);
  const current = useRef(fullScreen);
  current.current = fullScreen;

  const request = useCallback(
    (on: boolean) => {
      if (!setFullscreen) return;
      setFullscreen(on).then(
        () => setState(on),
        () => undefined,
      );
    },
    [setFullscreen],
  );
  const toggle = useCallback(() => request(!current.current), [request]);
  const exit = useCallback(() => {
    if (current.current) request(false);
  }, [request]);

  useEffect(() => {
    if (!fullScreen) return undefined;
    const doc = target ?? document;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented || escapeIsTaken(event, doc)) return;
      exit();
    };
    doc.addEventListener('keydown', onKey);
    return () => doc.removeEventListener('keydown', onKey);
  }, [fullScreen, exit, target]);

  return { supported: setFullscreen !== undefined, fullScreen, toggle, exit };
}
