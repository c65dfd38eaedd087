// The commands of the home screen: only opening a file, by its button or by its shortcut.
import { defineCommands } from './registry';

export interface HomeCommandContext {
  actions: { open(): void };
}

export const homeCommands = defineCommands<'open', HomeCommandContext>({
  open: { label: 'Open a file', key: 'open', run: (c) => c.actions.open() },
});
