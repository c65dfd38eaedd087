// The shape of a command table. A command carries everything a surface needs to offer it
// (its label, its shortcut, whether it can run now, what it does), so the menu bar, the
// keyboard, the context menus and the toolbar never keep rules of their own: each reads
// the same entry with the same context and gets the same answer.
import type { HostPlatform } from '../platform/platform';
import { shortcutLabel, type KeyCommand } from './keys';

export interface Command<C> {
  /** The text of menu entries and buttons; may read the context ("Undo move task"). */
  readonly label: string | ((context: C) => string);
  /** The keyboard command whose chords run this command and whose first chord it shows. */
  readonly key?: KeyCommand;
  /** The tooltip, when the label alone does not say enough. */
  readonly title?: (context: C) => string | undefined;
  /** Whether the command can run now; a command without a rule always can. */
  readonly enabled?: (context: C) => boolean;
  readonly run: (context: C) => void;
  /**
   * The command leaves the cell being typed in (save, open, close): a pressed key first
   * commits the typed text by taking the focus from it, and the command runs on the next
   * turn against the state that commit made (a plan saved clean becomes dirty by it).
   */
  readonly leavesTyping?: boolean;
}

/** How a key press is answered: the keyboard layer cancels the browser's default and calls it. */
export type KeyHandlers = Partial<Record<KeyCommand, () => void>>;

export interface CommandRegistry<Id extends string, C> {
  readonly ids: readonly Id[];
  get(id: Id): Command<C>;
  label(id: Id, context: C): string;
  title(id: Id, context: C): string | undefined;
  /** The shortcut text shown beside the label ("Ctrl+S"), or null. */
  shortcut(id: Id, platform: HostPlatform): string | null;
  enabled(id: Id, context: C): boolean;
  /** Runs the command when it is enabled; answers whether it ran. */
  run(id: Id, context: C): boolean;
  /**
   * One handler per keyboard command, reading the context when the key is pressed (a
   * handler made once still sees the newest state). A disabled command takes the key
   * and does nothing, so Ctrl+S on a saved plan never opens the browser's save.
   */
  keyHandlers(context: () => C): KeyHandlers;
}

/** The attribute a cell puts on its field while the user types a new value into it. */
export const TYPING_ATTRIBUTE = 'data-typing';

/** Blurs the field being typed in, if any; answers whether there was one. */
export function commitTyping(doc: Document = document): boolean {
  const active = doc.activeElement;
  if (!(active instanceof HTMLElement) || !active.hasAttribute(TYPING_ATTRIBUTE)) return false;
  active.blur();
  return true;
}

export function defineCommands<Id extends string, C>(
  table: Readonly<Record<Id, Command<C>>>,
): CommandRegistry<Id, C> {
  const ids = Object.keys(table) as Id[];
  const get = (id: Id): Command<C> => table[id];
  const enabled = (id: Id, context: C) => get(id).enabled?.(context) ?? true;
  const run = (id: Id, context: C) => {
    if (!enabled(id, context)) return false;
    get(id).run(context);
    return true;
  };
  return {
    ids,
    get,
    label: (id, context) => {
      const label = get(id).label;
      return typeof label === 'function' ? label(context) : label;
    },
    title: (id, context) => get(id).title?.(context),
    shortcut: (id, platform) => {
      const key = get(id).key;
      return key ? shortcutLabel(key, platform) : null;
    },
    enabled,
    run,
    keyHandlers: (context) => {
      const handlers: KeyHandlers = {};
      for (const id of ids) {
        const key = get(id).key;
        if (!key || handlers[key]) continue;
        handlers[key] = () => {
          if (get(id).leavesTyping && commitTyping()) setTimeout(() => void run(id, context()), 0);
          else run(id, context());
        };
      }
      return handlers;
    },
  };
}
