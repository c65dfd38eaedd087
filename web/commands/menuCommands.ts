// The commands only the editor's menus offer (the keyboard has no chord for them): exports,
// the cloud entries, the chart's display switches, the outline, the columns dialog and the
// plan's analyses. As with every command, the label, title and enabled rule live here and
// the menus only show them. A flow the editor does not carry leaves its action out, and its
// entry shows in its disabled form instead of doing nothing when chosen.
import type { RecentFile } from '../platform/desktopHost';
import type { ViewFlags } from '../core/rowView';
import { isTableView, type EditorView } from './editorCommands';
import { defineCommands } from './registry';

export type ViewFlagName = keyof ViewFlags;

/** Whether the health check that the tools run on is current, outdated by edits, or missing. */
export type HealthReportState = 'current' | 'outdated' | 'none';

type Action = () => void;

/** What the entries do; the flows marked optional exist only where the editor carries them. */
export interface EditorMenuActions {
  openRecent(file: RecentFile): void;
  clearConstraint: Action;
  toggleFlag(flag: ViewFlagName): void;
  columns: Action;
  expandAll: Action;
  collapseAll: Action;
  exportCsv?: Action;
  exportChart?: Action;
  update?: Action;
  share?: Action;
  publish?: Action;
  templates?: Action;
  compare?: Action;
  baselines?: Action;
  quality?: Action;
  checkHealth?: Action;
  /** The health drawer, where the tools explain what they need. */
  openHealth?: Action;
  levelResources?: Action;
  optimize?: Action;
}

export interface EditorMenuContext {
  view: EditorView;
  flags: ViewFlags;
  /** Display switches the chart cannot draw yet: they show, disabled. */
  undrawnFlags: readonly ViewFlagName[];
  /** The other version's name while a comparison is loaded, else null. */
  comparisonName: string | null;
  comparisonLoading: boolean;
  /** Some bar carries a baseline (the file's, or the comparison's spans). */
  baselineBars: boolean;
  /** A find or a filter is active, which keeps every summary open. */
  narrowed: boolean;
  hasSummaries: boolean;
  /** Exactly one task is selected and it has a constraint. */
  constraintSelected: boolean;
  /** The workspace project a linked plan updates: its name (null without one); undefined when not linked. */
  workspaceProject: string | null | undefined;
  /** A publish or a push is checking or sending. */
  publishBusy: boolean;
  signedIn: boolean;
  hasShareTarget: boolean;
  health: HealthReportState;
  actions: EditorMenuActions;
}

export type EditorMenuCommandId =
  | 'exportCsv'
  | 'exportChart'
  | 'update'
  | 'share'
  | 'publish'
  | 'templates'
  | 'clearConstraint'
  | ViewFlagName
  | 'columns'
  | 'expandAll'
  | 'collapseAll'
  | 'compare'
  | 'baselines'
  | 'quality'
  | 'checkHealth'
  | 'levelResources'
  | 'optimize';

type Context = EditorMenuContext;

export const TOOLS_OUTDATED_TITLE =
  'The plan has changed since the check. Check health again to use these on the plan in hand.';
export const TOOLS_UNCHECKED_TITLE = 'Check health first: these tools run on the plan you checked.';

/** Why Expand all and Collapse all cannot act, or null when they can. */
export function outlineBlockedReason(c: Context): string | null {
  if (c.view === 'resourceSheet') return 'The resource sheet has no summary tasks to expand or collapse.';
  if (c.narrowed) {
    return 'A find or a filter keeps every summary task open so its matches show. Clear it to expand or collapse.';
  }
  if (!c.hasSummaries) return 'This plan has no summary tasks to expand or collapse.';
  return null;
}

type OptionalAction =
  | 'exportCsv'
  | 'exportChart'
  | 'update'
  | 'share'
  | 'publish'
  | 'templates'
  | 'compare'
  | 'baselines'
  | 'quality'
  | 'checkHealth';

/** An entry of a flow the editor may lack: enabled only where it carries the flow (and `also` holds). */
const optional = (action: OptionalAction, also: (c: Context) => boolean = () => true) => ({
  enabled: (c: Context) => c.actions[action] !== undefined && also(c),
  run: (c: Context) => c.actions[action]?.(),
});
const idle = (c: Context) => !c.publishBusy;
const drawn = (c: Context, name: ViewFlagName) => !c.undrawnFlags.includes(name);
const flag = (name: ViewFlagName, label: string, title?: string) => ({
  label,
  ...(title ? { title: () => title } : {}),
  enabled: (c: Context) => drawn(c, name),
  run: (c: Context) => c.actions.toggleFlag(name),
});
const outline = (label: string, action: 'expandAll' | 'collapseAll') => ({
  label,
  enabled: (c: Context) => outlineBlockedReason(c) === null,
  run: (c: Context) => c.actions[action](),
});
/** A tool that runs on the checked plan; without a current check it opens the health drawer. */
const tool = (label: string, title: string, action: 'levelResources' | 'optimize') => ({
  label,
  title: (c: Context) =>
    c.health === 'current' ? title : c.health === 'outdated' ? TOOLS_OUTDATED_TITLE : TOOLS_UNCHECKED_TITLE,
  enabled: (c: Context) => (c.health === 'current' ? c.actions[action] : c.actions.openHealth) !== undefined,
  run: (c: Context) => (c.health === 'current' ? c.actions[action]?.() : c.actions.openHealth?.()),
});

export const editorMenuCommands = defineCommands<EditorMenuCommandId, Context>({
  exportCsv: {
    label: 'Task table as CSV…',
    ...optional('exportCsv', (c) => isTableView(c.view) || c.view === 'comparison'),
  },
  exportChart: { label: 'Chart as PDF or picture…', ...optional('exportChart', (c) => c.view === 'gantt') },
  update: {
    label: (c) => (c.workspaceProject ? `Update ${c.workspaceProject} in Vendrix` : 'Update in Vendrix'),
    ...optional('update', idle),
  },
  share: {
    label: 'Share with people…',
    title: () => 'Invite people to this plan in Vendrix',
    ...optional('share', idle),
  },
  publish: { label: 'Publish to Vendrix…', ...optional('publish', idle) },
  templates: {
    label: 'Templates…',
    title: () => 'Start a plan from a template in your workspace, or save this one as a template.',
    ...optional('templates'),
  },
  clearConstraint: {
    label: 'Clear the constraint',
    title: () => 'Let the selected task start as soon as its predecessors allow',
    enabled: (c) => c.constraintSelected,
    run: (c) => c.actions.clearConstraint(),
  },
  criticalPath: flag('criticalPath', 'Critical path'),
  floatLabels: flag('floatLabels', 'Float labels'),
  baseline: {
    label: (c) => (c.comparisonName !== null ? `Compare: ${c.comparisonName}` : 'Baseline'),
    title: (c) => {
      if (c.baselineBars) return undefined;
      return c.comparisonName !== null
        ? `No task in ${c.comparisonName} matches this plan`
        : 'This plan carries no baseline';
    },
    enabled: (c) => c.baselineBars && drawn(c, 'baseline'),
    run: (c) => c.actions.toggleFlag('baseline'),
  },
  taskPath: flag('taskPath', 'Task path', 'Select a task to ring what drives it and what it drives'),
  hideCompleted: flag('hideCompleted', 'Hide completed'),
  columns: {
    label: 'Columns and fields…',
    title: () => 'Show, hide or reorder the grid’s columns, and add, rename or remove custom fields',
    enabled: (c) => isTableView(c.view),
    run: (c) => c.actions.columns(),
  },
  expandAll: outline('Expand all', 'expandAll'),
  collapseAll: outline('Collapse all', 'collapseAll'),
  compare: {
    label: 'Compare with another version…',
    title: () =>
      'Open another version of this schedule to see what changed. That file is only read, never changed.',
    ...optional('compare', (c) => !c.comparisonLoading),
  },
  baselines: {
    label: 'Baselines in Vendrix…',
    title: () =>
      'Compare this plan against a baseline saved in Vendrix, or take a new one. Nothing is uploaded to compare.',
    ...optional('baselines', (c) => !c.comparisonLoading),
  },
  quality: {
    label: 'Schedule quality…',
    title: () => 'The DCMA 14-point assessment. It runs on this computer; nothing is uploaded.',
    ...optional('quality'),
  },
  checkHealth: {
    label: 'Check health…',
    title: () => 'Uploads a copy of this file to Vendrix’s servers for the check',
    ...optional('checkHealth'),
  },
  levelResources: tool(
    'Level resources…',
    'Vendrix’s free Resource Leveler, run on the plan you checked',
    'levelResources',
  ),
  optimize: tool('Optimize with AI…', 'Vendrix’s AI plan optimizer, run on the plan you checked', 'optimize'),
});

export interface RecentCommandContext {
  file: RecentFile;
  open(file: RecentFile): void;
}

/** A Recent entry of the File menu: its name, its path as the title, and opening it. */
export const recentCommands = defineCommands<'openRecent', RecentCommandContext>({
  openRecent: {
    label: (c) => c.file.name,
    title: (c) => c.file.path,
    run: (c) => c.open(c.file),
  },
});
