import { describe, expect, it, vi } from 'vitest';
import { defaultViewFlags } from '../core/rowView';
import type { EditorCommandContext } from '../commands/editorCommands';
import {
  TOOLS_OUTDATED_TITLE,
  TOOLS_UNCHECKED_TITLE,
  type EditorMenuActions,
  type EditorMenuContext,
} from '../commands/menuCommands';
import type { RecentFile } from '../platform/desktopHost';
import { buildMenus, RECENT_MENU_LIMIT } from './buildMenus';
import { isChoosable, type ChoosableEntry, type Menu } from './menuModel';

function keyed(overrides: Partial<EditorCommandContext> = {}): EditorCommandContext {
  return {
    view: 'gantt',
    selected: 0,
    dirty: false,
    saving: false,
    undoLabel: null,
    redoLabel: null,
    canUndo: false,
    canRedo: false,
    canPrint: false,
    canOpenDetails: true,
    fullScreen: { supported: true, on: false },
    saveTitle: 'Save this file',
    actions: {
      undo: vi.fn(),
      redo: vi.fn(),
      insert: vi.fn(),
      remove: vi.fn(),
      indent: vi.fn(),
      outdent: vi.fn(),
      save: vi.fn(),
      saveAs: vi.fn(),
      find: vi.fn(),
      print: vi.fn(),
      open: vi.fn(),
      close: vi.fn(),
      details: vi.fn(),
      toggleFullScreen: vi.fn(),
      selectAll: vi.fn(),
    },
    ...overrides,
  };
}

function baseActions(): EditorMenuActions {
  return {
    openRecent: vi.fn(),
    clearConstraint: vi.fn(),
    toggleFlag: vi.fn(),
    columns: vi.fn(),
    expandAll: vi.fn(),
    collapseAll: vi.fn(),
  };
}

/** Every flow the menus can start, as an editor that carries the cloud, exports and analyses gives them. */
function allActions(): Required<EditorMenuActions> {
  return {
    ...baseActions(),
    exportCsv: vi.fn(),
    exportChart: vi.fn(),
    update: vi.fn(),
    share: vi.fn(),
    publish: vi.fn(),
    templates: vi.fn(),
    compare: vi.fn(),
    baselines: vi.fn(),
    quality: vi.fn(),
    checkHealth: vi.fn(),
    openHealth: vi.fn(),
    levelResources: vi.fn(),
    optimize: vi.fn(),
  };
}

function menuContext(overrides: Partial<EditorMenuContext> = {}): EditorMenuContext {
  return {
    view: 'gantt',
    flags: defaultViewFlags,
    undrawnFlags: [],
    comparisonName: null,
    comparisonLoading: false,
    baselineBars: false,
    narrowed: false,
    hasSummaries: true,
    constraintSelected: false,
    workspaceProject: undefined,
    publishBusy: false,
    signedIn: false,
    hasShareTarget: false,
    health: 'none',
    actions: baseActions(),
    ...overrides,
  };
}

const recent = (n: number): RecentFile[] =>
  Array.from({ length: n }, (_, i) => ({
    path: `/p/${i}.xml`,
    name: `${i}.xml`,
    openedAt: '2025-01-01T00:00:00Z',
  }));

function menus(
  options: {
    commands?: Partial<EditorCommandContext>;
    menu?: Partial<EditorMenuContext>;
    recent?: RecentFile[];
  } = {},
): Menu[] {
  return buildMenus({
    platform: 'linux',
    commands: keyed(options.commands),
    menu: menuContext(options.menu),
    recent: options.recent ?? [],
  });
}

function menuOf(all: Menu[], label: string): Menu {
  const found = all.find((m) => m.label === label);
  if (!found) throw new Error(`no menu ${label}`);
  return found;
}

/** A menu as its lines read: "Label [Shortcut] (off)", "—" for a separator, "# Caption", "~ note". */
function lines(menu: Menu): string[] {
  return menu.entries.map((entry) => {
    switch (entry.kind) {
      case 'sep':
        return '—';
      case 'caption':
        return `# ${entry.label}`;
      case 'note':
        return `~ ${entry.label}`;
      default: {
        const tick = entry.kind === 'check' ? (entry.checked ? '✓ ' : '☐ ') : '';
        const shortcut = entry.shortcut ? ` [${entry.shortcut}]` : '';
        return `${tick}${entry.label}${shortcut}${entry.disabled ? ' (off)' : ''}`;
      }
    }
  });
}

function entry(menu: Menu, label: string): ChoosableEntry {
  const found = menu.entries.find((e): e is ChoosableEntry => isChoosable(e) && e.label === label);
  if (!found) throw new Error(`no entry ${label} in ${menu.label}`);
  return found;
}

describe('buildMenus', () => {
  it('gives the four menus in order, with the Windows-style shortcut texts', () => {
    const all = menus({
      recent: recent(2),
      commands: { dirty: true, canUndo: true, undoLabel: 'Move Task' },
    });
    expect(all.map((m) => m.label)).toEqual(['File', 'Edit', 'View', 'Plan']);
    expect(lines(menuOf(all, 'File'))).toEqual([
      'Open… [Ctrl+O]',
      '# Recent',
      '0.xml',
      '1.xml',
      '—',
      'Save [Ctrl+S]',
      'Save a copy… [Ctrl+Shift+S]',
      'Close [Ctrl+W]',
      '—',
      'Print… [Ctrl+P] (off)',
      '# Export',
      'Task table as CSV… (off)',
      'Chart as PDF or picture… (off)',
      '—',
      'Share with people… (off)',
      'Publish to Vendrix… (off)',
    ]);
    expect(lines(menuOf(all, 'Edit'))).toEqual([
      'Undo move task [Ctrl+Z]',
      'Redo [Ctrl+Y] (off)',
      '—',
      'Insert task [Insert]',
      'Delete task [Delete] (off)',
      'Select all tasks [Ctrl+A]',
      '—',
      'Indent [Alt+Shift+→] (off)',
      'Outdent [Alt+Shift+←] (off)',
      '—',
      'Task details… [Shift+F2] (off)',
      'Clear the constraint (off)',
    ]);
    expect(lines(menuOf(all, 'View'))).toEqual([
      '✓ Critical path',
      '✓ Float labels',
      '☐ Baseline (off)',
      '☐ Task path',
      '☐ Hide completed',
      '—',
      'Columns and fields…',
      'Expand all',
      'Collapse all',
      '—',
      '☐ Full screen [F11]',
    ]);
    expect(lines(menuOf(all, 'Plan'))).toEqual([
      'Compare with another version… (off)',
      'Schedule quality… (off)',
      'Check health… (off)',
      '—',
      'Level resources… (off)',
      'Optimize with AI… (off)',
    ]);
  });

  it(`lists at most ${RECENT_MENU_LIMIT} Recent files of 12, each titled with its path and opening it`, () => {
    const menu = menuOf(menus({ recent: recent(12) }), 'File');
    const files = menu.entries.filter((e) => e.id.startsWith('recent-'));
    expect(files.map((e) => (e as ChoosableEntry).label)).toEqual([
      '0.xml',
      '1.xml',
      '2.xml',
      '3.xml',
      '4.xml',
    ]);
    expect((files[2] as ChoosableEntry).title).toBe('/p/2.xml');
    const actions = baseActions();
    entry(menuOf(menus({ recent: recent(12), menu: { actions } }), 'File'), '3.xml').run();
    expect(actions.openRecent).toHaveBeenCalledWith(recent(12)[3]);
  });

  it('offers no Recent caption without Recent files', () => {
    expect(lines(menuOf(menus(), 'File')).slice(0, 2)).toEqual(['Open… [Ctrl+O]', '—']);
  });

  it.each([
    { case: 'a local plan, signed out', menu: {}, cloud: ['Share with people…', 'Publish to Vendrix…'] },
    {
      case: 'signed in',
      menu: { signedIn: true },
      cloud: ['Share with people…', 'Publish to Vendrix…', 'Templates…'],
    },
    {
      case: 'a workspace plan',
      menu: { workspaceProject: 'Site build', signedIn: true },
      cloud: ['Update Site build in Vendrix', 'Share with people…', 'Publish to Vendrix…', 'Templates…'],
    },
    {
      case: 'a workspace plan without a name',
      menu: { workspaceProject: null },
      cloud: ['Update in Vendrix', 'Share with people…', 'Publish to Vendrix…'],
    },
  ])('File menu cloud entries for $case', ({ menu, cloud }) => {
    const file = menuOf(menus({ menu: { ...menu, actions: allActions() } }), 'File');
    const last = file.entries.slice(file.entries.findIndex((e) => e.id === 'file-sep-3') + 1);
    expect(last.map((e) => (e as ChoosableEntry).label)).toEqual(cloud);
    expect(last.every((e) => !(e as ChoosableEntry).disabled)).toBe(true);
  });

  it('holds back the publish entries while a publish or push is under way', () => {
    const file = menuOf(
      menus({ menu: { workspaceProject: 'Site', publishBusy: true, signedIn: true, actions: allActions() } }),
      'File',
    );
    expect(lines(file).slice(-4)).toEqual([
      'Update Site in Vendrix (off)',
      'Share with people… (off)',
      'Publish to Vendrix… (off)',
      'Templates…',
    ]);
  });

  it.each([
    { view: 'gantt', csv: false, chart: true },
    { view: 'taskSheet', csv: false, chart: false },
    { view: 'comparison', csv: false, chart: false },
    { view: 'resourceSheet', csv: true, chart: false },
  ] as const)(
    'exports on the $view view: CSV disabled $csv, chart offered $chart',
    ({ view, csv, chart }) => {
      const file = menuOf(menus({ commands: { view }, menu: { view, actions: allActions() } }), 'File');
      expect(entry(file, 'Task table as CSV…').disabled).toBe(csv);
      expect(file.entries.some((e) => isChoosable(e) && e.label === 'Chart as PDF or picture…')).toBe(chart);
    },
  );

  it.each([
    { case: 'one task', commands: { selected: 1 }, del: 'Delete task', details: 'Task details…', on: true },
    {
      case: 'three tasks',
      commands: { selected: 3 },
      del: 'Delete 3 tasks',
      details: 'Change 3 tasks…',
      on: true,
    },
    {
      case: 'the resource sheet',
      commands: { view: 'resourceSheet', selected: 1 },
      del: 'Delete resource',
      details: 'Task details…',
      on: false,
    },
  ] as const)('Edit menu with $case selected', ({ commands, del, details, on }) => {
    const edit = menuOf(menus({ commands }), 'Edit');
    expect(entry(edit, del).disabled).toBe(false);
    expect(entry(edit, details).disabled).toBe(!on);
    expect(entry(edit, 'Indent').disabled).toBe(!on);
    expect(entry(edit, 'Select all tasks').disabled).toBe(commands.view === 'resourceSheet');
  });

  it('titles the details entry by what it will change', () => {
    const one = entry(menuOf(menus({ commands: { selected: 1 } }), 'Edit'), 'Task details…');
    const many = entry(menuOf(menus({ commands: { selected: 2 } }), 'Edit'), 'Change 2 tasks…');
    expect(one.title).toBe('Milestone, constraint and deadline of the selected task');
    expect(many.title).toBe('Set a field on every selected task at once');
  });

  it('clears a constraint only for one selected task that has one', () => {
    const actions = baseActions();
    const on = entry(
      menuOf(menus({ menu: { constraintSelected: true, actions } }), 'Edit'),
      'Clear the constraint',
    );
    expect(on.disabled).toBe(false);
    expect(on.title).toBe('Let the selected task start as soon as its predecessors allow');
    on.run();
    expect(actions.clearConstraint).toHaveBeenCalledTimes(1);
  });

  it('offers the display switches on the Gantt view only, and marks the View menu while they differ', () => {
    expect(menuOf(menus(), 'View').dot).toBe(false);
    const changed = menuOf(menus({ menu: { flags: { ...defaultViewFlags, hideCompleted: true } } }), 'View');
    expect(changed.dot).toBe(true);
    expect((entry(changed, 'Hide completed') as { checked: boolean }).checked).toBe(true);
    expect(
      lines(menuOf(menus({ commands: { view: 'taskSheet' }, menu: { view: 'taskSheet' } }), 'View')),
    ).toEqual(['Columns and fields…', 'Expand all', 'Collapse all', '—', '☐ Full screen [F11]']);
  });

  it('shows a switch the chart cannot draw yet, disabled', () => {
    const actions = baseActions();
    const view = menuOf(
      menus({ menu: { undrawnFlags: ['taskPath', 'baseline'], baselineBars: true, actions } }),
      'View',
    );
    expect(lines(view).slice(0, 5)).toEqual([
      '✓ Critical path',
      '✓ Float labels',
      '☐ Baseline (off)',
      '☐ Task path (off)',
      '☐ Hide completed',
    ]);
    entry(view, 'Task path').run();
    expect(actions.toggleFlag).not.toHaveBeenCalled();
  });

  it('leaves a switch open to toggle more, while Full screen closes its menu', () => {
    const actions = baseActions();
    const view = menuOf(menus({ menu: { actions } }), 'View');
    const critical = entry(view, 'Critical path');
    expect(critical.kind === 'check' && critical.closeOnSelect).toBeFalsy();
    critical.run();
    expect(actions.toggleFlag).toHaveBeenCalledWith('criticalPath');
    const full = entry(view, 'Full screen');
    expect(full.kind === 'check' && full.closeOnSelect).toBe(true);
    expect(full.title).toBe('Fill the screen with the plan');
    expect(
      entry(menuOf(menus({ commands: { fullScreen: { supported: true, on: true } } }), 'View'), 'Full screen')
        .title,
    ).toBe('Leave full screen (Esc)');
    expect(
      lines(menuOf(menus({ commands: { fullScreen: { supported: false, on: false } } }), 'View')).pop(),
    ).toBe('Collapse all');
  });

  it.each([
    {
      case: 'no baseline in the file',
      menu: {},
      label: 'Baseline',
      title: 'This plan carries no baseline',
      off: true,
    },
    {
      case: "the file's baseline",
      menu: { baselineBars: true },
      label: 'Baseline',
      title: undefined,
      off: false,
    },
    {
      case: 'a comparison that matches no task',
      menu: { comparisonName: 'v2.xml' },
      label: 'Compare: v2.xml',
      title: 'No task in v2.xml matches this plan',
      off: true,
    },
    {
      case: 'a comparison',
      menu: { comparisonName: 'v2.xml', baselineBars: true },
      label: 'Compare: v2.xml',
      title: undefined,
      off: false,
    },
  ])('the baseline switch with $case', ({ menu, label, title, off }) => {
    const baseline = entry(menuOf(menus({ menu }), 'View'), label);
    expect(baseline.disabled).toBe(off);
    expect(baseline.title).toBe(title);
  });

  it.each([
    {
      case: 'a find or a filter',
      commands: {},
      menu: { narrowed: true },
      note: 'A find or a filter keeps every summary task open so its matches show. Clear it to expand or collapse.',
    },
    {
      case: 'a plan without summaries',
      commands: {},
      menu: { hasSummaries: false },
      note: 'This plan has no summary tasks to expand or collapse.',
    },
    {
      case: 'a find in a plan without summaries',
      commands: {},
      menu: { hasSummaries: false, narrowed: true },
      note: 'A find or a filter keeps every summary task open so its matches show. Clear it to expand or collapse.',
    },
    {
      case: 'the resource sheet',
      commands: { view: 'resourceSheet' },
      menu: { view: 'resourceSheet' },
      note: 'The resource sheet has no summary tasks to expand or collapse.',
    },
  ] as const)('Expand and Collapse all rest with $case, and a note says why', ({ commands, menu, note }) => {
    const view = menuOf(menus({ commands, menu }), 'View');
    expect(entry(view, 'Expand all').disabled).toBe(true);
    expect(entry(view, 'Collapse all').disabled).toBe(true);
    const lastOutline = lines(view).indexOf('Collapse all (off)');
    expect(lines(view)[lastOutline + 1]).toBe(`~ ${note}`);
  });

  it('rests Columns and fields off the task table', () => {
    for (const view of ['resourceSheet', 'comparison'] as const) {
      expect(
        entry(menuOf(menus({ commands: { view }, menu: { view } }), 'View'), 'Columns and fields…').disabled,
      ).toBe(true);
    }
  });

  it('offers the workspace baselines only for a shared plan while signed in', () => {
    const names = (menu: Partial<EditorMenuContext>) =>
      menuOf(menus({ menu: { ...menu, actions: allActions() } }), 'Plan')
        .entries.filter(isChoosable)
        .map((e) => e.label);
    expect(names({ hasShareTarget: true })).not.toContain('Baselines in Vendrix…');
    expect(names({ signedIn: true })).not.toContain('Baselines in Vendrix…');
    expect(names({ hasShareTarget: true, signedIn: true })).toContain('Baselines in Vendrix…');
    const loading = menuOf(
      menus({
        menu: { hasShareTarget: true, signedIn: true, comparisonLoading: true, actions: allActions() },
      }),
      'Plan',
    );
    expect(entry(loading, 'Baselines in Vendrix…').disabled).toBe(true);
    expect(entry(loading, 'Compare with another version…').disabled).toBe(true);
  });

  it.each([
    {
      health: 'current',
      title: 'Vendrix’s free Resource Leveler, run on the plan you checked',
      runs: 'levelResources',
    },
    { health: 'outdated', title: TOOLS_OUTDATED_TITLE, runs: 'openHealth' },
    { health: 'none', title: TOOLS_UNCHECKED_TITLE, runs: 'openHealth' },
  ] as const)(
    'Level resources with a $health health check says so and runs $runs',
    ({ health, title, runs }) => {
      const actions = allActions();
      const level = entry(menuOf(menus({ menu: { health, actions } }), 'Plan'), 'Level resources…');
      expect(level.title).toBe(title);
      level.run();
      expect(actions[runs]).toHaveBeenCalledTimes(1);
      expect(actions[runs === 'openHealth' ? 'levelResources' : 'openHealth']).not.toHaveBeenCalled();
    },
  );

  it('runs nothing of a disabled entry', () => {
    const commands = keyed();
    const edit = menuOf(buildMenus({ platform: 'linux', commands, menu: menuContext(), recent: [] }), 'Edit');
    entry(edit, 'Undo').run();
    entry(edit, 'Delete task').run();
    expect(commands.actions.undo).not.toHaveBeenCalled();
    expect(commands.actions.remove).not.toHaveBeenCalled();
  });
});
