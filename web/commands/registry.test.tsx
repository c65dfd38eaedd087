// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  editorCommands,
  type EditorActions,
  type EditorCommandContext,
  type EditorCommandId,
} from './editorCommands';
import { homeCommands } from './homeCommands';
import {
  chartMenuOptions,
  rowCommands,
  rowCommandTargets,
  rowMenuEntries,
  rowMenuShortcuts,
} from './rowCommands';
import { TYPING_ATTRIBUTE } from './registry';
import { handleCommandKey, useKeyboardCommands } from './useKeyboardCommands';
import { useFullScreen, type FullScreen } from './fullScreen';

function recorder() {
  const calls: string[] = [];
  const actions = new Proxy({} as EditorActions, {
    get: (_, name: string) => () => calls.push(name),
  });
  return { calls, actions };
}

function context(overrides: Partial<EditorCommandContext> = {}): EditorCommandContext {
  return {
    view: 'gantt',
    selected: 1,
    dirty: true,
    saving: false,
    undoLabel: 'Rename task',
    redoLabel: null,
    canUndo: true,
    canRedo: false,
    canPrint: true,
    canOpenDetails: true,
    fullScreen: { supported: true, on: false },
    saveTitle: 'Save this file',
    actions: recorder().actions,
    ...overrides,
  };
}

describe('editor commands', () => {
  const enabledIds = (c: EditorCommandContext) =>
    editorCommands.ids.filter((id) => editorCommands.enabled(id, c));

  it('are all enabled on a dirty plan with one task selected', () => {
    expect(enabledIds(context({ canRedo: true }))).toEqual(editorCommands.ids);
  });

  const disabled: [string, Partial<EditorCommandContext>, EditorCommandId[]][] = [
    ['a saved plan', { dirty: false }, ['save', 'redo']],
    ['a save in flight', { saving: true }, ['save', 'saveAs', 'redo']],
    ['nothing selected', { selected: 0 }, ['redo', 'remove', 'indent', 'outdent', 'details']],
    ['no history', { canUndo: false, undoLabel: null }, ['undo', 'redo']],
    [
      'the resource sheet',
      { view: 'resourceSheet' },
      ['print', 'redo', 'find', 'selectAll', 'indent', 'outdent', 'details'],
    ],
    [
      'the comparison',
      { view: 'comparison', selected: 0 },
      ['print', 'redo', 'find', 'remove', 'selectAll', 'indent', 'outdent', 'details'],
    ],
    ['the task sheet', { view: 'taskSheet' }, ['redo']],
    ['a host that cannot print', { canPrint: false }, ['print', 'redo']],
    ['no full screen', { fullScreen: { supported: false, on: false } }, ['redo', 'fullScreen']],
    ['a build without the details dialogs', { canOpenDetails: false }, ['redo', 'details']],
  ];
  it.each(disabled)('on %s, only these are disabled', (_, overrides, off) => {
    const c = context(overrides);
    expect(editorCommands.ids.filter((id) => !editorCommands.enabled(id, c))).toEqual(off);
  });

  it('label themselves by the state', () => {
    const label = (id: EditorCommandId, o: Partial<EditorCommandContext>) =>
      editorCommands.label(id, context(o));
    expect(label('undo', {})).toBe('Undo rename task');
    expect(label('undo', { undoLabel: null })).toBe('Undo');
    expect(label('remove', { selected: 1 })).toBe('Delete task');
    expect(label('remove', { selected: 3 })).toBe('Delete 3 tasks');
    expect(label('remove', { view: 'resourceSheet' })).toBe('Delete resource');
    expect(label('insert', { view: 'resourceSheet' })).toBe('Add resource');
    expect(label('details', { selected: 4 })).toBe('Change 4 tasks…');
    expect(editorCommands.title('details', context({ selected: 4 }))).toBe(
      'Set a field on every selected task at once',
    );
    expect(editorCommands.title('fullScreen', context({ fullScreen: { supported: true, on: true } }))).toBe(
      'Leave full screen (Esc)',
    );
    expect(editorCommands.shortcut('saveAs', 'linux')).toBe('Ctrl+Shift+S');
    expect(editorCommands.shortcut('insert', 'macos')).toBeNull();
  });

  it('run only when enabled', () => {
    const { calls, actions } = recorder();
    expect(editorCommands.run('save', context({ dirty: false, actions }))).toBe(false);
    expect(editorCommands.run('save', context({ actions }))).toBe(true);
    expect(calls).toEqual(['save']);
  });
});

describe('row commands', () => {
  it('act on the whole selection only when the row is part of a selection of several', () => {
    expect(rowCommandTargets('3', ['1', '3', '5'])).toEqual(['1', '3', '5']);
    expect(rowCommandTargets('4', ['1', '3', '5'])).toEqual(['4']);
    expect(rowCommandTargets('3', ['3'])).toEqual(['3']);
  });

  it('send each command to its action with its targets', () => {
    const calls: unknown[] = [];
    const actions = new Proxy({} as never, { get: (_, name) => (arg: unknown) => calls.push([name, arg]) });
    const c = { uid: '3', targets: ['1', '3'], hasConstraint: false, actions };
    for (const id of rowCommands.ids) rowCommands.run(id, c);
    expect(calls).toEqual([
      ['details', ['1', '3']],
      ['insertBefore', '3'],
      ['insertBelow', '3'],
      ['remove', ['1', '3']],
      ['indent', ['1', '3']],
      ['outdent', ['1', '3']],
    ]);
  });

  it('list the row menu and the chart menu with their labels and shortcuts', () => {
    const c = { uid: '1', targets: ['1'], hasConstraint: true, actions: {} as never };
    expect(rowMenuEntries(true).map((id) => rowCommands.label(id, c))).toEqual([
      'Indent',
      'Outdent',
      'Task details',
      'Clear the constraint',
    ]);
    expect(rowMenuEntries(false)).not.toContain('clearConstraint');
    expect(chartMenuOptions.map((id) => rowCommands.label(id, c))).toEqual([
      'Task details',
      'Insert task above',
      'Delete task',
      'Indent',
      'Outdent',
    ]);
    expect(rowMenuShortcuts('linux')).toEqual({
      indent: 'Alt+Shift+→',
      outdent: 'Alt+Shift+←',
      details: 'Shift+F2',
    });
  });
});

describe('the keyboard layer', () => {
  let root: HTMLElement;
  beforeEach(() => {
    root = document.createElement('div');
    document.body.append(root);
  });
  afterEach(() => {
    render(null, root);
    document.body.innerHTML = '';
    vi.useRealTimers();
  });

  function key(target: Element, init: KeyboardEventInit): KeyboardEvent {
    const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
    target.dispatchEvent(event);
    return event;
  }

  function Screen({ c }: { c: () => EditorCommandContext }) {
    useKeyboardCommands(editorCommands.keyHandlers(c), 'linux');
    return (
      <div>
        <input id="find" />
        <div data-grid-keys="">
          <input id="cell" />
        </div>
        <div role="dialog">
          <button id="in-dialog">x</button>
        </div>
        <button id="plain">y</button>
      </div>
    );
  }

  it('runs the command a key means where it applies, and cancels the browser’s default', () => {
    const { calls, actions } = recorder();
    act(() => render(<Screen c={() => context({ actions })} />, root));
    const at = (id: string) => root.querySelector(`#${id}`)!;

    const results = [
      key(at('plain'), { key: 'Delete' }).defaultPrevented,
      key(at('find'), { key: 'Delete' }).defaultPrevented,
      key(at('find'), { key: 's', ctrlKey: true }).defaultPrevented,
      key(at('cell'), { key: 'Insert' }).defaultPrevented,
      key(at('in-dialog'), { key: 'z', ctrlKey: true }).defaultPrevented,
      key(at('in-dialog'), { key: 'p', ctrlKey: true }).defaultPrevented,
      key(at('plain'), { key: 'q', ctrlKey: true }).defaultPrevented,
    ];
    expect(results).toEqual([true, false, true, true, false, true, false]);
    expect(calls).toEqual(['remove', 'save', 'insert']);
  });

  it('takes a key for a disabled command without running it', () => {
    const { calls, actions } = recorder();
    act(() => render(<Screen c={() => context({ dirty: false, actions })} />, root));
    const event = key(root.querySelector('#plain')!, { key: 's', ctrlKey: true });
    expect([event.defaultPrevented, calls]).toEqual([true, []]);
  });

  it('leaves a press that someone handled before', () => {
    const { calls, actions } = recorder();
    const handlers = editorCommands.keyHandlers(() => context({ actions }));
    const event = new KeyboardEvent('keydown', { key: 'Delete', cancelable: true });
    event.preventDefault();
    handleCommandKey(event, handlers, 'linux');
    expect(calls).toEqual([]);
  });

  it('commits the cell being typed before a command that leaves it, then runs against the new state', () => {
    vi.useFakeTimers();
    const { calls, actions } = recorder();
    let dirty = false;
    act(() => render(<Screen c={() => context({ dirty, actions })} />, root));
    const cell = root.querySelector<HTMLInputElement>('#cell')!;
    cell.setAttribute(TYPING_ATTRIBUTE, '');
    cell.addEventListener('blur', () => (dirty = true));
    cell.focus();

    const event = key(cell, { key: 's', ctrlKey: true });
    expect([event.defaultPrevented, document.activeElement === cell, calls]).toEqual([true, false, []]);
    vi.runAllTimers();
    expect(calls).toEqual(['save']);
  });

  it('on the home screen answers only the open shortcut', () => {
    const opened: string[] = [];
    const handlers = homeCommands.keyHandlers(() => ({ actions: { open: () => opened.push('open') } }));
    function Home() {
      useKeyboardCommands(handlers, 'linux');
      return <button id="home">Open</button>;
    }
    act(() => render(<Home />, root));
    const target = root.querySelector('#home')!;
    expect(key(target, { key: 'o', ctrlKey: true }).defaultPrevented).toBe(true);
    expect(key(target, { key: 'Delete' }).defaultPrevented).toBe(false);
    expect(opened).toEqual(['open']);
  });

  it('stops listening when the screen goes', () => {
    const { calls, actions } = recorder();
    act(() => render(<Screen c={() => context({ actions })} />, root));
    act(() => render(null, root));
    key(document.body, { key: 'Delete' });
    expect(calls).toEqual([]);
  });
});

describe('useFullScreen', () => {
  let root: HTMLElement;
  let state: FullScreen;
  beforeEach(() => {
    root = document.createElement('div');
    document.body.append(root);
  });
  afterEach(() => {
    render(null, root);
    document.body.innerHTML = '';
  });

  function Probe({ host }: { host: { setFullscreen?: (on: boolean) => Promise<void> } }) {
    state = useFullScreen(host);
    return <input id="field" />;
  }
  const flush = () => act(async () => await Promise.resolve());
  const escape = (target: EventTarget = document.body) =>
    act(() => {
      target.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    });

  it('changes state only when the window did, and leaves on Escape unless something else takes it', async () => {
    const asked: boolean[] = [];
    let refuse = false;
    const host = {
      setFullscreen: (on: boolean) => {
        asked.push(on);
        return refuse ? Promise.reject(new Error('no')) : Promise.resolve();
      },
    };
    act(() => render(<Probe host={host} />, root));
    expect(state.supported).toBe(true);

    refuse = true;
    state.toggle();
    await flush();
    expect(state.fullScreen).toBe(false);

    refuse = false;
    state.toggle();
    await flush();
    expect(state.fullScreen).toBe(true);

    // Escape typed in a field, or with a menu open, is not for full screen.
    await escape(root.querySelector('#field')!);
    const menu = document.createElement('div');
    menu.setAttribute('role', 'menu');
    document.body.append(menu);
    await escape();
    await flush();
    expect(state.fullScreen).toBe(true);
    menu.remove();

    await escape();
    await flush();
    expect(state.fullScreen).toBe(false);
    expect(asked).toEqual([true, true, false]);
  });

  it('is not offered by a host without full screen', () => {
    act(() => render(<Probe host={{}} />, root));
    state.toggle();
    expect([state.supported, state.fullScreen]).toEqual([false, false]);
  });
});
