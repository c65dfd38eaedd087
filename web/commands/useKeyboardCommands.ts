// The keyboard layer: one key listener on the document for as long as a screen shows,
// turning shortcuts into that screen's command handlers.
import { useEffect, useRef } from 'preact/hooks';
import type { HostPlatform } from '../platform/platform';
import { commandApplies, commandForKey, insideDialog, keyPlaceOf } from './keys';
import type { KeyHandlers } from './registry';

/**
 * Answers one key press: nothing when someone handled it already or it means no command;
 * inside a dialog nothing runs (and Ctrl+P does not open the browser's print either);
 * otherwise, when the command applies where the key was pressed and the screen handles
 * it, the browser's default is cancelled and the handler runs.
 */
export function handleCommandKey(event: KeyboardEvent, handlers: KeyHandlers, platform: HostPlatform): void {
  if (event.defaultPrevented) return;
  const command = commandForKey(event);
  if (!command) return;
  if (insideDialog(event.target)) {
    if (command === 'print') event.preventDefault();
    return;
  }
  const handler = handlers[command];
  if (!handler || !commandApplies(command, event, keyPlaceOf(event.target), platform)) return;
  event.preventDefault();
  handler();
}

/** Installs the listener while the calling component lives; the newest handlers answer. */
export function useKeyboardCommands(handlers: KeyHandlers, platform: HostPlatform, target?: Document): void {
  const latest = useRef(handlers);
  latest.current = handlers;
  useEffect(() => {
    const doc = target ?? document;
    const onKey = (event: KeyboardEvent) => handleCommandKey(event, latest.current, platform);
    doc.addEventListener('keydown', onKey);
    return () => doc.removeEventListener('keydown', onKey);
  }, [platform, target]);
}
