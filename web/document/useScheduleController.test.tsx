// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createDesktopHost, type ScheduleHost } from '../platform/desktopHost';
import { FakeShellBridge, withMemoryStore } from '../platform/testing/fakeShellBridge';
import type { ScheduleController } from './controller';
import { FakeDocumentCore, fileBytes } from './testing/fakeCore';
import { useScheduleController } from './useScheduleController';

afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

describe('useScheduleController', () => {
  it('builds the controller once, draws again after each change and ends it with the frame', async () => {
    vi.useFakeTimers();
    const bridge = new FakeShellBridge()
      .answer('app_version', '1.0.0')
      .answer('get_active_org', null)
      .answer('recent_list', [])
      .answer('take_pending_opens', [])
      .answer('set_document_dirty', null)
      .answer('recent_add', null)
      .answer('recovery_probe', null)
      .on('read_schedule_file', () => fileBytes({ name: 'Site' }));
    withMemoryStore(bridge, { installId: 'desk-test' });
    const host: ScheduleHost = await createDesktopHost(bridge, { agent: 'X11; Linux' });
    const core = new FakeDocumentCore();
    const seen: { ctl: ScheduleController; status: string }[] = [];
    function Frame() {
      const ctl = useScheduleController(host, { core: () => core });
      seen.push({ ctl, status: ctl.state.status });
      return <p>{ctl.state.status}</p>;
    }
    const root = document.createElement('div');
    document.body.append(root);
    act(() => render(<Frame />, root));
    const ctl = seen[0]!.ctl;
    await act(() => ctl.openFile({ path: '/plans/site.xml', name: 'site.xml' }));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(root.textContent).toBe('open');
    expect(new Set(seen.map((s) => s.ctl))).toEqual(new Set([ctl]));

    act(() => render(null, root));
    await vi.advanceTimersByTimeAsync(0);
    expect(core.disposed).toBe(true);
    expect(bridge.invocations('set_document_dirty').at(-1)!.args).toEqual({ dirty: false });
    expect(bridge.listenerCount('schedule:open-file')).toBe(0);
  });
});
