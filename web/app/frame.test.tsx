// @vitest-environment happy-dom
import { render, type VNode } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { homeState, type AppState } from '../document/appState';
import type { ScheduleController } from '../document/controller';
import type { ScheduleHost } from '../platform/desktopHost';
import { ScheduleHostProvider } from '../platform/hostContext';
import { AppFrame } from './AppFrame';
import { CrashBoundary, crashDetails } from './CrashBoundary';
import { openedWhenLabel } from './home/homeTexts';
import { saveIndicator } from './editor/editorTexts';

let root: HTMLElement;
beforeEach(() => {
  root = document.createElement('div');
  document.body.append(root);
});
afterEach(() => {
  act(() => render(null, root));
  document.body.innerHTML = '';
});

function fakeHost(overrides: Partial<ScheduleHost> = {}): ScheduleHost {
  const host = {
    platform: 'linux',
    appVersion: '1.2.3',
    window: { setDirty: vi.fn(async () => undefined), close: vi.fn(), onCloseRequest: vi.fn() },
    diagnostics: { recordError: vi.fn(), report: vi.fn(() => '') },
    setFullscreen: vi.fn(async () => undefined),
    ...overrides,
  };
  return host as unknown as ScheduleHost;
}

function fakeController(state: AppState, overrides: Partial<ScheduleController> = {}): ScheduleController {
  return {
    state,
    recent: [],
    pickAndOpen: vi.fn(async () => undefined),
    openFile: vi.fn(async () => undefined),
    dismissError: vi.fn(),
    acceptConsent: vi.fn(async () => undefined),
    declineConsent: vi.fn(),
    ...overrides,
  } as unknown as ScheduleController;
}

function show(host: ScheduleHost, node: VNode) {
  act(() => render(<ScheduleHostProvider host={host}>{node}</ScheduleHostProvider>, root));
}

const file = { path: '/plans/site.xml', name: 'site.xml' };
const noEditor = () => <div data-testid="editor" />;

describe('AppFrame', () => {
  it('shows the home screen with the version and platform, and opens a file from its card and Ctrl+O', () => {
    const host = fakeHost();
    const ctl = fakeController(homeState);
    show(host, <AppFrame ctl={ctl} platformLabel="Linux" editor={noEditor} />);
    expect(root.querySelector('.vr-app .vr-titlebar')).not.toBeNull();
    expect(root.querySelector('[data-testid=title-file]')).toBeNull();
    expect(root.querySelector('[data-testid=home-status]')?.textContent).toBe(
      'Vendrix Schedule 1.2.3 for Linux',
    );
    act(() => root.querySelector<HTMLButtonElement>('.vr-open-card-actions .vr-btn-primary')!.click());
    act(() => {
      document.body.dispatchEvent(
        new KeyboardEvent('keydown', { key: 'o', ctrlKey: true, bubbles: true, cancelable: true }),
      );
    });
    expect(ctl.pickAndOpen).toHaveBeenCalledTimes(2);
  });

  it('tells the step of a loading file and names it in the title bar', () => {
    const state: AppState = {
      status: 'loading',
      file,
      mode: 'local',
      step: 'Reading the schedule',
      previous: null,
    };
    show(fakeHost(), <AppFrame ctl={fakeController(state)} platformLabel="Linux" editor={noEditor} />);
    const notice = root.querySelector('[data-testid=loading-notice]')!;
    expect([notice.getAttribute('role'), notice.textContent]).toEqual([
      'status',
      'Reading the schedulesite.xml',
    ]);
    // Its spinner starts turning late: an open that ends within a second draws no frames for it.
    expect(notice.querySelector('svg')?.getAttribute('class')).toBe('vr-spin vr-spin-late');
    expect(root.querySelector('[data-testid=title-file]')?.textContent).toBe('site.xml');
  });

  const errors: [string, boolean, string][] = [
    ['from the home screen', false, 'Back'],
    ['from an open document', true, 'Back to the open schedule'],
  ];
  it.each(errors)('offers a way back after a failed open %s', (_, hadDocument, back) => {
    const previous = hadDocument ? ({} as never) : null;
    const state: AppState = { status: 'error', file, message: 'It contains no tasks.', previous };
    const ctl = fakeController(state);
    show(fakeHost(), <AppFrame ctl={ctl} platformLabel="Linux" editor={noEditor} />);
    const notice = root.querySelector('[data-testid=open-error]')!;
    expect(notice.querySelector('h1')?.textContent).toBe('site.xml could not be opened');
    const buttons = [...notice.querySelectorAll('button')];
    expect(buttons.map((b) => b.textContent)).toEqual([back, 'Open another file']);
    act(() => buttons[0]!.click());
    act(() => buttons[1]!.click());
    expect([
      vi.mocked(ctl.dismissError).mock.calls.length,
      vi.mocked(ctl.pickAndOpen).mock.calls.length,
    ]).toEqual([1, 1]);
  });

  it('asks for consent over the home screen before a file is uploaded', () => {
    const state: AppState = {
      status: 'consent',
      file: { path: '/p/site.mpp', name: 'site.mpp' },
      kind: {} as never,
      previous: null,
    };
    const ctl = fakeController(state);
    show(fakeHost(), <AppFrame ctl={ctl} platformLabel="Linux" editor={noEditor} />);
    expect(root.querySelector('[data-testid=home-screen]')).not.toBeNull();
    expect(root.querySelector('[role=dialog] h2')?.textContent).toBe('Before this file is converted');
    act(() => root.querySelectorAll<HTMLButtonElement>('[role=dialog] .vr-panel-actions button')[1]!.click());
    expect(ctl.acceptConsent).toHaveBeenCalledWith(false);
  });

  it('never lets a dropped file take the page over', () => {
    show(fakeHost(), <AppFrame ctl={fakeController(homeState)} platformLabel="Linux" editor={noEditor} />);
    const app = root.querySelector('.vr-app')!;
    const events = ['dragover', 'drop'].map((type) => {
      const event = new Event(type, { bubbles: true, cancelable: true });
      root.querySelector('[data-testid=home-screen]')!.dispatchEvent(event);
      return event.defaultPrevented;
    });
    expect([app.tagName, events]).toEqual(['DIV', [true, true]]);
  });
});

describe('CrashBoundary', () => {
  function Broken(): VNode {
    throw new TypeError('the editor fell over');
  }

  it('replaces the frame with the crash screen, frees the window to close and logs the failure once', async () => {
    const host = fakeHost();
    const writeText = vi.fn(async () => undefined);
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    show(
      host,
      <CrashBoundary host={host} platformLabel="Linux" clipboard={{ writeText }} reload={() => undefined}>
        <Broken />
      </CrashBoundary>,
    );
    error.mockRestore();
    const crashed = root.querySelector('[data-testid=app-crashed]')!;
    expect(crashed.querySelector('[role=alert] h1')?.textContent).toBe('Vendrix Schedule hit an error');
    expect(crashed.querySelector('.vr-titlebar')).not.toBeNull();
    expect(host.window.setDirty).toHaveBeenCalledWith(false);
    expect(host.diagnostics.recordError).toHaveBeenCalledTimes(1);
    expect(vi.mocked(host.diagnostics.recordError).mock.calls[0]![0]).toBe('TypeError: the editor fell over');
    expect(crashed.querySelector('pre')?.textContent).toMatch(/^TypeError: the editor fell over\n/);

    const copy = [...crashed.querySelectorAll('button')].find((b) => b.textContent === 'Copy details')!;
    await act(async () => copy.click());
    expect((vi.mocked(writeText).mock.calls[0] as unknown as [string])[0]).toMatch(
      /^Vendrix Schedule 1\.2\.3 on Linux\n\nTypeError: the editor fell over/,
    );
    expect([...crashed.querySelectorAll('button')].map((b) => b.textContent)).toEqual(['Copied', 'Reload']);
  });

  it('keeps the crash details to the failure, its stack and the component stack', () => {
    const error = new RangeError('no room');
    error.stack = 'RangeError: no room\n    at draw';
    expect(crashDetails(error, '\n    in Editor')).toBe(
      'RangeError: no room\nRangeError: no room\n    at draw\n\n    in Editor',
    );
    expect(crashDetails('plain text', '')).toBe('plain text');
  });
});

describe('openedWhenLabel', () => {
  const now = new Date(2026, 5, 10, 0, 30);
  const cases: [string, string, string][] = [
    ['earlier today', new Date(2026, 5, 10, 0, 5).toISOString(), 'Opened today'],
    ['late yesterday, under an hour ago', new Date(2026, 5, 9, 23, 50).toISOString(), 'Yesterday'],
    ['this year', new Date(2026, 2, 4, 12).toISOString(), 'Mar 4'],
    ['another year', new Date(2024, 11, 24, 12).toISOString(), 'Dec 24, 2024'],
    ['a time that does not read', 'soon', ''],
  ];
  it.each(cases)('%s', (_, iso, label) => {
    expect(openedWhenLabel(iso, now, 'en-US')).toBe(label);
  });
});

describe('saveIndicator', () => {
  const cases: [string, Parameters<typeof saveIndicator>, string, string][] = [
    [
      'saving',
      [{ status: 'saving' }, true, null, 'Ctrl+S'],
      'Saving',
      'Save with Ctrl+S. A recovery copy is kept beside the file meanwhile.',
    ],
    [
      'a failed save',
      [{ status: 'failed', message: 'The disk is full.' }, true, null, 'Ctrl+S'],
      'Not saved',
      'The disk is full.',
    ],
    [
      'unsaved changes',
      [{ status: 'idle' }, true, null, null],
      'Unsaved changes',
      'Save. A recovery copy is kept beside the file meanwhile.',
    ],
    [
      'nothing yet',
      [{ status: 'idle' }, false, null, 'Ctrl+S'],
      'No changes',
      'Edit a cell, drag a bar, or draw a link between two bars.',
    ],
    ['a save that does not read', [{ status: 'idle' }, false, 'never', 'Ctrl+S'], 'Saved', 'Saved'],
  ];
  it.each(cases)('%s', (_, args, text, title) => {
    const indicator = saveIndicator(...args);
    expect([indicator.text, indicator.title]).toEqual([text, title]);
  });
});
