// The editor's four menus (File, Edit, View, Plan), built from the command registry: this
// module decides only which entries a menu holds and in what order; every label, shortcut,
// title, enabled rule and action is the registry's.
import { defaultViewFlags } from '../core/rowView';
import { editorCommands, type EditorCommandContext, type EditorCommandId } from '../commands/editorCommands';
import {
  editorMenuCommands,
  outlineBlockedReason,
  recentCommands,
  type EditorMenuCommandId,
  type EditorMenuContext,
  type ViewFlagName,
} from '../commands/menuCommands';
import type { RecentFile } from '../platform/desktopHost';
import type { HostPlatform } from '../platform/platform';
import type { Menu, MenuCheckEntry, MenuEntry, MenuItemEntry } from './menuModel';

/** The File menu lists at most this many Recent files. */
export const RECENT_MENU_LIMIT = 5;

export interface MenuInput {
  platform: HostPlatform;
  /** The state the keyboard's commands read (undo, save, insert …). */
  commands: EditorCommandContext;
  /** The state the menu-only commands read (views, exports, cloud, analyses). */
  menu: EditorMenuContext;
  recent: readonly RecentFile[];
}

/** The entries of one menu, with separators between groups that are not empty. */
function grouped(id: string, ...groups: MenuEntry[][]): MenuEntry[] {
  const entries: MenuEntry[] = [];
  groups
    .filter((group) => group.length > 0)
    .forEach((group, index) => {
      if (index > 0) entries.push({ kind: 'sep', id: `${id}-sep-${index}` });
      entries.push(...group);
    });
  return entries;
}

export function buildMenus(input: MenuInput): Menu[] {
  const { platform, commands: keyed, menu: c } = input;

  const editorItem = (id: EditorCommandId): MenuItemEntry => {
    const shortcut = editorCommands.shortcut(id, platform);
    const title = editorCommands.title(id, keyed);
    return {
      kind: 'item',
      id,
      label: editorCommands.label(id, keyed),
      ...(shortcut ? { shortcut } : {}),
      ...(title ? { title } : {}),
      disabled: !editorCommands.enabled(id, keyed),
      run: () => void editorCommands.run(id, keyed),
    };
  };
  const menuItem = (id: EditorMenuCommandId): MenuItemEntry => {
    const title = editorMenuCommands.title(id, c);
    return {
      kind: 'item',
      id,
      label: editorMenuCommands.label(id, c),
      ...(title ? { title } : {}),
      disabled: !editorMenuCommands.enabled(id, c),
      run: () => void editorMenuCommands.run(id, c),
    };
  };
  const flagCheck = (id: ViewFlagName): MenuCheckEntry => ({
    ...menuItem(id),
    kind: 'check',
    checked: c.flags[id],
  });

  const recent = input.recent.slice(0, RECENT_MENU_LIMIT).map((file, index): MenuItemEntry => {
    const context = { file, open: c.actions.openRecent };
    return {
      kind: 'item',
      id: `recent-${index}`,
      label: recentCommands.label('openRecent', context),
      title: recentCommands.title('openRecent', context) ?? file.path,
      run: () => void recentCommands.run('openRecent', context),
    };
  });

  const file: Menu = {
    id: 'file',
    label: 'File',
    entries: grouped(
      'file',
      [
        editorItem('open'),
        ...(recent.length > 0
          ? [{ kind: 'caption' as const, id: 'recent', label: 'Recent' }, ...recent]
          : []),
      ],
      [editorItem('save'), editorItem('saveAs'), editorItem('close')],
      [
        editorItem('print'),
        { kind: 'caption', id: 'export', label: 'Export' },
        menuItem('exportCsv'),
        ...(c.view === 'gantt' ? [menuItem('exportChart')] : []),
      ],
      [
        ...(c.workspaceProject !== undefined ? [menuItem('update')] : []),
        menuItem('share'),
        menuItem('publish'),
        ...(c.signedIn ? [menuItem('templates')] : []),
      ],
    ),
  };

  const edit: Menu = {
    id: 'edit',
    label: 'Edit',
    entries: grouped(
      'edit',
      [editorItem('undo'), editorItem('redo')],
      [editorItem('insert'), editorItem('remove'), editorItem('selectAll')],
      [editorItem('indent'), editorItem('outdent')],
      [editorItem('details'), menuItem('clearConstraint')],
    ),
  };

  const outlineNote = outlineBlockedReason(c);
  const fullScreen: MenuCheckEntry = {
    ...editorItem('fullScreen'),
    kind: 'check',
    checked: keyed.fullScreen.on,
    closeOnSelect: true,
  };
  const view: Menu = {
    id: 'view',
    label: 'View',
    dot: (Object.keys(defaultViewFlags) as ViewFlagName[]).some(
      (name) => c.flags[name] !== defaultViewFlags[name],
    ),
    entries: grouped(
      'view',
      c.view === 'gantt'
        ? (['criticalPath', 'floatLabels', 'baseline', 'taskPath', 'hideCompleted'] as const).map(flagCheck)
        : [],
      [
        menuItem('columns'),
        menuItem('expandAll'),
        menuItem('collapseAll'),
        ...(outlineNote !== null ? [{ kind: 'note' as const, id: 'outline-note', label: outlineNote }] : []),
      ],
      keyed.fullScreen.supported ? [fullScreen] : [],
    ),
  };

  const plan: Menu = {
    id: 'plan',
    label: 'Plan',
    entries: grouped(
      'plan',
      [
        menuItem('compare'),
        ...(c.hasShareTarget && c.signedIn ? [menuItem('baselines')] : []),
        menuItem('quality'),
        menuItem('checkHealth'),
      ],
      [menuItem('levelResources'), menuItem('optimize')],
    ),
  };

  return [file, edit, view, plan];
}
