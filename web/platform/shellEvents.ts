// Events from the shell. The shell calls `__vendrixShellEvent(name, payload)` in the main
// frame; the hub fans each one out to the listeners of that name and drops it when
// nobody listens.

export interface ShellEvent<T = unknown> {
  payload: T;
}
export type ShellEventHandler<T = unknown> = (event: ShellEvent<T>) => void;
export type StopListening = () => void;

export const SHELL_EVENT_GLOBAL = '__vendrixShellEvent';

export class ShellEventHub {
  private readonly handlers = new Map<string, Set<ShellEventHandler>>();

  listen(name: string, handler: ShellEventHandler): StopListening {
    let set = this.handlers.get(name);
    if (!set) {
      set = new Set();
      this.handlers.set(name, set);
    }
    // Each registration gets its own wrapper, so the same handler listening twice stops twice.
    const entry: ShellEventHandler = (event) => handler(event);
    set.add(entry);
    return () => {
      set.delete(entry);
    };
  }

  dispatch(name: string, payload: unknown): void {
    const set = this.handlers.get(name);
    if (!set) return;
    for (const handler of [...set]) {
      try {
        handler({ payload });
      } catch (error) {
        // One failing listener must not starve the others; the error still reaches the
        // page's error capture as an uncaught error.
        setTimeout(() => {
          throw error;
        });
      }
    }
  }
}

type EventGlobal = { [SHELL_EVENT_GLOBAL]?: (name: string, payload: unknown) => void };
const HUB = Symbol.for('vendrix.shellEventHub');

/** The one hub of a page, installed as the entry point the shell calls. */
export function shellEventHub(target: object = globalThis): ShellEventHub {
  const holder = target as EventGlobal & { [HUB]?: ShellEventHub };
  let hub = holder[HUB];
  if (!hub) {
    const created = new ShellEventHub();
    hub = created;
    holder[HUB] = created;
    holder[SHELL_EVENT_GLOBAL] = (name, payload) => created.dispatch(name, payload ?? null);
  }
  return hub;
}
