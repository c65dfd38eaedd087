// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { appWindow, type AppWindow } from './appWindow';
import { FakeShellBridge, settle } from './testing/fakeShellBridge';
import { WindowControls } from './windowControls';

let root: HTMLElement;

afterEach(() => {
  if (root) render(null, root);
  document.body.innerHTML = '';
});

function windowShell(maximized: { value: boolean }) {
  const bridge = new FakeShellBridge()
    .on('plugin:window|is_maximized', () => maximized.value)
    .answer('plugin:window|minimize', null)
    .answer('plugin:window|toggle_maximize', null)
    .answer('plugin:window|close', null);
  return bridge;
}

async function mount(load: () => Promise<AppWindow | null>, mac = false) {
  root = document.createElement('div');
  document.body.append(root);
  act(() => render(<WindowControls load={load} mac={mac} />, root));
  // The effect has run; let the window's answers come back and render.
  await act(settle);
}

const buttons = () => [...root.querySelectorAll('button')];
const labels = () =>
  buttons().map((b) => [b.getAttribute('aria-label'), b.getAttribute('title'), b.className]);

describe('WindowControls', () => {
  it('draws minimize, maximize and close and acts on the window', async () => {
    const maximized = { value: false };
    const bridge = windowShell(maximized);
    await mount(async () => appWindow(bridge));
    expect(root.querySelector('[data-testid="window-controls"]')).not.toBeNull();
    expect(labels()).toEqual([
      ['Minimize', 'Minimize', 'os-win-btn'],
      ['Maximize', 'Maximize', 'os-win-btn'],
      ['Close', 'Close', 'os-win-btn os-win-close'],
    ]);

    for (const button of buttons()) {
      await act(async () => {
        button.click();
        await settle();
      });
    }
    expect(
      bridge.log().filter((line) => !line.includes('is_maximized') && !line.startsWith('listen')),
    ).toEqual([
      'invoke plugin:window|minimize',
      'invoke plugin:window|toggle_maximize',
      'invoke plugin:window|close',
    ]);
    expect(bridge.invocations('plugin:window|close')[0]?.args).toEqual({ label: 'main' });
  });

  it('shows Restore while maximized and asks again on every resize', async () => {
    const maximized = { value: true };
    const bridge = windowShell(maximized);
    await mount(async () => appWindow(bridge));
    expect(labels()[1]?.[0]).toBe('Restore');
    expect(root.querySelectorAll('svg')[1]?.querySelectorAll('rect')).toHaveLength(2);

    maximized.value = false;
    await act(async () => {
      bridge.emit('window:resized', { width: 1400, height: 820 });
      await settle();
    });
    expect(labels()[1]?.[0]).toBe('Maximize');
    expect(bridge.invocations('plugin:window|is_maximized')).toHaveLength(2);
  });

  it('stops listening to resizes once removed', async () => {
    const bridge = windowShell({ value: false });
    await mount(async () => appWindow(bridge));
    expect(bridge.listenerCount('window:resized')).toBe(1);
    await act(async () => render(null, root));
    expect(bridge.listenerCount('window:resized')).toBe(0);
  });

  it('ignores a missing window and failing operations', async () => {
    await mount(async () => null);
    await act(async () => {
      for (const button of buttons()) button.click();
      await settle();
    });
    expect(labels()).toHaveLength(3);

    const failing = new FakeShellBridge()
      .fail('plugin:window|is_maximized', 'gone')
      .fail('plugin:window|close', 'gone');
    await mount(async () => appWindow(failing));
    await act(async () => {
      buttons()[2]!.click();
      await settle();
    });
    expect(failing.invocations('plugin:window|close')).toHaveLength(1);
    expect(labels()[1]?.[0]).toBe('Maximize');
  });

  it('draws nothing and asks nothing on macOS', async () => {
    let loads = 0;
    await mount(async () => {
      loads += 1;
      return null;
    }, true);
    expect(root.innerHTML).toBe('');
    expect(loads).toBe(0);
  });
});
