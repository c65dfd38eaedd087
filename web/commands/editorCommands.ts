// The commands of an open schedule: what the menu bar, the keyboard and the toolbar offer
// while the editor shows, with the one rule each follows for when it can run. The editor
// screen supplies the context (its state and the actions that carry a command out).
import { defineCommands } from './registry';

export type EditorView = 'gantt' | 'taskSheet' | 'resourceSheet' | 'comparison';

/** The views that show the task table. */
export function isTableView(view: EditorView): boolean {
  return view === 'gantt' || view === 'taskSheet';
}

export interface EditorActions {
  undo(): void;
  redo(): void;
  insert(): void;
  remove(): void;
  indent(): void;
  outdent(): void;
  save(): void;
  saveAs(): void;
  find(): void;
  print(): void;
  open(): void;
  close(): void;
  details(): void;
  toggleFullScreen(): void;
  selectAll(): void;
}

export interface EditorCommandContext {
  view: EditorView;
  /**
   * The selection as the view shows it: the selected tasks among the visible rows of a
   * table view, the selected resource (0 or 1) on the resource sheet, else 0.
   */
  selected: number;
  dirty: boolean;
  saving: boolean;
  /** The label of the next undo and redo; null when there is none. */
  undoLabel: string | null;
  redoLabel: string | null;
  canUndo: boolean;
  canRedo: boolean;
  /** Whether the host can print at all. */
  canPrint: boolean;
  /** Whether this build has the task details and bulk edit dialogs. */
  canOpenDetails: boolean;
  fullScreen: { supported: boolean; on: boolean };
  /** The save button's tooltip, which depends on where the plan came from. */
  saveTitle: string;
  actions: EditorActions;
}

export type EditorCommandId =
  | 'open'
  | 'save'
  | 'saveAs'
  | 'close'
  | 'print'
  | 'undo'
  | 'redo'
  | 'find'
  | 'insert'
  | 'remove'
  | 'selectAll'
  | 'indent'
  | 'outdent'
  | 'details'
  | 'fullScreen';

type Context = EditorCommandContext;

const onResourceSheet = (c: Context) => c.view === 'resourceSheet';
const withLabel = (verb: string, label: string | null) => (label ? `${verb} ${label.toLowerCase()}` : verb);
const taskEdit = (c: Context) => c.selected > 0 && !onResourceSheet(c);

export const editorCommands = defineCommands<EditorCommandId, Context>({
  open: { label: 'Open…', key: 'open', leavesTyping: true, run: (c) => c.actions.open() },
  save: {
    label: 'Save',
    key: 'save',
    leavesTyping: true,
    title: (c) => c.saveTitle,
    enabled: (c) => c.dirty && !c.saving,
    run: (c) => c.actions.save(),
  },
  saveAs: {
    label: 'Save a copy…',
    key: 'saveAs',
    leavesTyping: true,
    enabled: (c) => !c.saving,
    run: (c) => c.actions.saveAs(),
  },
  close: {
    label: 'Close',
    key: 'close',
    leavesTyping: true,
    title: () => 'Close this schedule and go back to the start screen',
    run: (c) => c.actions.close(),
  },
  print: {
    label: 'Print…',
    key: 'print',
    enabled: (c) => c.canPrint && isTableView(c.view),
    run: (c) => c.actions.print(),
  },
  undo: {
    label: (c) => withLabel('Undo', c.undoLabel),
    key: 'undo',
    enabled: (c) => c.canUndo,
    run: (c) => c.actions.undo(),
  },
  redo: {
    label: (c) => withLabel('Redo', c.redoLabel),
    key: 'redo',
    enabled: (c) => c.canRedo,
    run: (c) => c.actions.redo(),
  },
  find: {
    label: 'Find a task',
    key: 'find',
    enabled: (c) => isTableView(c.view),
    run: (c) => c.actions.find(),
  },
  insert: {
    label: (c) => (onResourceSheet(c) ? 'Add resource' : 'Insert task'),
    key: 'insert',
    run: (c) => c.actions.insert(),
  },
  remove: {
    label: (c) => {
      if (onResourceSheet(c)) return 'Delete resource';
      return c.selected > 1 ? `Delete ${c.selected} tasks` : 'Delete task';
    },
    key: 'remove',
    enabled: (c) => c.selected > 0,
    run: (c) => c.actions.remove(),
  },
  selectAll: {
    label: 'Select all tasks',
    key: 'selectAll',
    enabled: (c) => isTableView(c.view),
    run: (c) => c.actions.selectAll(),
  },
  indent: { label: 'Indent', key: 'indent', enabled: taskEdit, run: (c) => c.actions.indent() },
  outdent: { label: 'Outdent', key: 'outdent', enabled: taskEdit, run: (c) => c.actions.outdent() },
  details: {
    label: (c) => (c.selected > 1 ? `Change ${c.selected} tasks…` : 'Task details…'),
    key: 'details',
    title: (c) =>
      c.selected > 1
        ? 'Set a field on every selected task at once'
        : 'Milestone, constraint and deadline of the selected task',
    enabled: (c) => taskEdit(c) && c.canOpenDetails,
    run: (c) => c.actions.details(),
  },
  fullScreen: {
    label: 'Full screen',
    key: 'fullScreen',
    title: (c) => (c.fullScreen.on ? 'Leave full screen (Esc)' : 'Fill the screen with the plan'),
    enabled: (c) => c.fullScreen.supported,
    run: (c) => c.actions.toggleFullScreen(),
  },
});
