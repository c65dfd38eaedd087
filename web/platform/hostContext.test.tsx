// @vitest-environment happy-dom
import { render } from 'preact';
import { describe, expect, it } from 'vitest';
import { createDesktopHost, type ScheduleHost } from './desktopHost';
import { ERROR_LOG_KEY, readErrorLog } from './errorLog';
import { ScheduleHostProvider, useScheduleHost } from './hostContext';
import { FakeShellBridge, withMemoryStore } from './testing/fakeShellBridge';

function ShowVersion() {
  return <span>{useScheduleHost().appVersion}</span>;
}

describe('host context', () => {
  it('hands the host to every component below the provider', () => {
    const root = document.createElement('div');
    render(
      <ScheduleHostProvider host={{ appVersion: '0.1.22' } as ScheduleHost}>
        <div>
          <ShowVersion />
        </div>
      </ScheduleHostProvider>,
      root,
    );
    expect(root.textContent).toBe('0.1.22');
  });

  it('throws outside a provider', () => {
    expect(() => render(<ShowVersion />, document.createElement('div'))).toThrow(
      'useScheduleHost: no ScheduleHostProvider above this component',
    );
  });
});

describe('host diagnostics', () => {
  it('records render errors in the error log and reports the stored log', async () => {
    localStorage.removeItem(ERROR_LOG_KEY);
    const bridge = new FakeShellBridge().answer('app_version', '0.1.22');
    withMemoryStore(bridge, { installId: 'desk-x' });
    const host = await createDesktopHost(bridge, { agent: 'X11; Linux' });
    expect(host.diagnostics.report()).toBe('No errors recorded.');
    host.diagnostics.recordError('Error: draw failed', 'at Editor\nat Frame');
    expect(readErrorLog()).toEqual([
      { at: expect.any(String), kind: 'render', message: 'Error: draw failed', stack: 'at Editor\nat Frame' },
    ]);
    expect(host.diagnostics.report()).toMatch(/^\[.+\] \(render\) Error: draw failed\nat Editor\nat Frame$/);
  });
});
