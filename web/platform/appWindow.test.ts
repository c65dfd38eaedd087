// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { appWindow, installDragRegions } from './appWindow';
import { FakeShellBridge, settle } from './testing/fakeShellBridge';

afterEach(() => {
  document.body.innerHTML = '';
});

describe('drag regions', () => {
  function setUp() {
    document.body.innerHTML =
      '<header data-window-drag-region><span id="title">Plan</span><button id="min">_</button></header><main id="body">x</main>';
    const bridge = new FakeShellBridge()
      .answer('plugin:window|start_dragging', null)
      .answer('plugin:window|toggle_maximize', null);
    const stop = installDragRegions(document, async () => appWindow(bridge));
    return { bridge, stop };
  }

  function press(id: string, init: MouseEventInit = {}) {
    document
      .getElementById(id)!
      .dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0, detail: 1, ...init }));
  }

  it('moves the window from the title bar, not from its buttons or the page', async () => {
    const { bridge, stop } = setUp();
    press('title');
    press('min');
    press('body');
    press('title', { button: 2 });
    await settle();
    expect(bridge.log()).toEqual(['invoke plugin:window|start_dragging']);
    expect(bridge.calls[0]?.args).toEqual({ label: 'main' });

    document.getElementById('title')!.dispatchEvent(new MouseEvent('dblclick', { bubbles: true, button: 0 }));
    await settle();
    expect(bridge.log()).toEqual([
      'invoke plugin:window|start_dragging',
      'invoke plugin:window|toggle_maximize',
    ]);

    stop();
    press('title');
    await settle();
    expect(bridge.calls).toHaveLength(2);
  });
});
