// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { describe, expect, it, vi } from 'vitest';
import type { AccountState } from '../cloud/account';
import type { UpdateState, UpdateStore } from '../cloud/updates';
import type { ScheduleHost } from '../platform/desktopHost';
import { ScheduleHostProvider } from '../platform/hostContext';
import { SettingsDialog, type SettingsDialogProps } from './SettingsDialog';
import { usePreactRoot } from '../testing/preactRoot';

const root = usePreactRoot();

/** An update store whose state the test sets. */
function fakeUpdates(initial: UpdateState): UpdateStore & { set(state: UpdateState): void } {
  let state = initial;
  const listeners = new Set<(s: UpdateState) => void>();
  return {
    getState: () => state,
    subscribe: (listener) => {
      listeners.add(listener);
      listener(state);
      return () => listeners.delete(listener);
    },
    check: vi.fn(async () => undefined),
    install: vi.fn(async () => undefined),
    set(next) {
      state = next;
      for (const listener of listeners) listener(state);
    },
  };
}

function fakeHost(overrides: Partial<ScheduleHost> = {}, prefs = new Map<string, string>()): ScheduleHost {
  return {
    platform: 'linux',
    appVersion: '1.4.0',
    prefs: {
      get: vi.fn(async (key: string) => prefs.get(key) ?? null),
      set: vi.fn(async (key: string, value: string) => void prefs.set(key, value)),
    },
    openExternal: vi.fn(async () => undefined),
    ...overrides,
  } as unknown as ScheduleHost;
}

async function show(host: ScheduleHost, props: Partial<SettingsDialogProps> = {}) {
  const all: SettingsDialogProps = {
    open: true,
    onClose: vi.fn(),
    documentDirty: false,
    platformLabel: 'Linux',
    account: { status: 'unavailable' },
    onSendFeedback: vi.fn(async () => undefined),
    autosave: false,
    onAutosaveChange: vi.fn(),
    ...props,
  };
  await act(async () => {
    render(
      <ScheduleHostProvider host={host}>
        <SettingsDialog {...all} />
      </ScheduleHostProvider>,
      root(),
    );
  });
  return all;
}

const section = (name: string) => root().querySelector<HTMLElement>(`section[aria-label="${name}"]`);
const buttons = (within: Element | null = root()) =>
  [...(within?.querySelectorAll('button') ?? [])].map((b) => b.textContent?.trim());
const button = (text: string) =>
  [...root().querySelectorAll('button')].find((b) => b.textContent?.trim() === text);
const pressEscape = () =>
  act(() => {
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
  });

describe('SettingsDialog', () => {
  it('names the version and platform, and has no Updates section on a host without an updater', async () => {
    await show(fakeHost());
    expect(root().querySelector('.vr-panel-title')?.textContent).toBe('Settings and about');
    expect(root().querySelector('[data-testid=settings-version]')?.textContent).toBe('1.4.0 for Linux');
    expect(section('Updates')).toBeNull();
    expect([...root().querySelectorAll('section')].map((s) => s.getAttribute('aria-label'))).toEqual([
      'About',
      'Saving',
      'Feedback',
      'Privacy',
      'Keyboard shortcuts',
    ]);
  });

  it('says updates come through the Microsoft Store on Windows without an update store', async () => {
    await show(fakeHost({ platform: 'windows' }));
    expect(section('Updates')?.textContent).toBe('UpdatesUpdates come through the Microsoft Store.');
  });

  it.each<[UpdateState, string[]]>([
    [{ kind: 'idle' }, ['Check for updates']],
    [{ kind: 'checking' }, ['Checking...']],
    [{ kind: 'none' }, ['Check for updates']],
    [{ kind: 'error', message: 'Update failed.' }, ['Try again']],
    [{ kind: 'available', version: '2.0.0' }, ['Install and restart']],
    [{ kind: 'downloading', version: '2.0.0', pct: 40 }, []],
    [{ kind: 'installing', version: '2.0.0' }, []],
    [{ kind: 'installedNeedsRestart', version: '2.0.0' }, []],
  ])('with the updater %j it offers %j', async (state, offered) => {
    await show(fakeHost({ updates: fakeUpdates(state) }));
    expect(buttons(section('Updates'))).toEqual(offered);
    expect(section('Updates')?.querySelector('[role=status]')).not.toBeNull();
  });

  it('checks and installs through the update store', async () => {
    const updates = fakeUpdates({ kind: 'idle' });
    await show(fakeHost({ updates }));
    act(() => button('Check for updates')!.click());
    expect(updates.check).toHaveBeenCalledTimes(1);
    act(() => updates.set({ kind: 'checking' }));
    expect(button('Checking...')!.disabled).toBe(true);
    act(() => updates.set({ kind: 'available', version: '2.0.0' }));
    act(() => button('Install and restart')!.click());
    expect(updates.install).toHaveBeenCalledTimes(1);
  });

  it('holds the install back while the document has unsaved changes', async () => {
    await show(fakeHost({ updates: fakeUpdates({ kind: 'available', version: '2.0.0' }) }), {
      documentDirty: true,
    });
    expect(button('Install and restart')!.disabled).toBe(true);
    expect(section('Updates')?.textContent).toContain(
      'Save your changes first. Installing restarts Vendrix Schedule.',
    );
  });

  it('cannot be closed by Escape, the backdrop or a close button while an update downloads', async () => {
    const updates = fakeUpdates({ kind: 'downloading', version: '2.0.0', pct: 40 });
    const props = await show(fakeHost({ updates }));
    const bar = root().querySelector('[role=progressbar]')!;
    expect(bar.getAttribute('aria-label')).toBe('Download');
    expect(bar.getAttribute('aria-valuenow')).toBe('40');
    expect(root().querySelector('button[aria-label=Close]')).toBeNull();
    pressEscape();
    act(() => {
      root()
        .querySelector('.vr-scrim')!
        .dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    });
    expect(props.onClose).not.toHaveBeenCalled();

    // Once the download failed, it closes again.
    act(() => updates.set({ kind: 'error', message: 'Update failed.' }));
    pressEscape();
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it('switches autosave through the controller', async () => {
    const props = await show(fakeHost(), { autosave: true });
    const box = section('Saving')!.querySelector<HTMLInputElement>('input[type=checkbox]')!;
    expect(box.checked).toBe(true);
    act(() => box.click());
    expect(props.onAutosaveChange).toHaveBeenCalledWith(false);
  });

  it('turns the upload question on again, and shows it on when reopened', async () => {
    const prefs = new Map([['privacyNoticeDismissed', '1']]);
    const host = fakeHost({}, prefs);
    await show(host);
    expect(section('Privacy')?.textContent).toContain(
      'The question before a file is uploaded is turned off.',
    );
    await act(async () => button('Ask again')!.click());
    expect(prefs.get('privacyNoticeDismissed')).toBe('0');
    expect(section('Privacy')?.textContent).toBe('PrivacyVendrix Schedule asks before a file is uploaded.');

    await show(host, { open: false });
    await show(host);
    expect(section('Privacy')?.textContent).toBe('PrivacyVendrix Schedule asks before a file is uploaded.');
  });

  it('counts a failed read of the upload question as asking', async () => {
    const host = fakeHost();
    vi.mocked(host.prefs.get).mockRejectedValue(new Error('settings locked'));
    await show(host);
    expect(section('Privacy')?.textContent).toBe('PrivacyVendrix Schedule asks before a file is uploaded.');
  });

  it.each<[AccountState, boolean, string, string[]]>([
    [
      { status: 'signedIn', session: { orgId: 'o', orgName: 'Acme', email: 'a@acme.example' } },
      true,
      'Tell the Vendrix team what works and what does not.',
      ['Send feedback'],
    ],
    [
      { status: 'signedOut' },
      true,
      'Sign in to send feedback from here, or email us.',
      ['Sign in', 'Email us'],
    ],
    [{ status: 'unavailable' }, false, 'Tell the Vendrix team what works and what does not.', ['Email us']],
    [{ status: 'signingIn' }, true, 'Tell the Vendrix team what works and what does not.', ['Email us']],
  ])('feedback while %j', async (account, withSignIn, sentence, offered) => {
    const props = await show(fakeHost(), { account, ...(withSignIn ? { onSignIn: vi.fn() } : {}) });
    expect(section('Feedback')?.querySelector('p')?.textContent).toBe(sentence);
    expect(buttons(section('Feedback'))).toEqual(offered);
    if (offered.includes('Sign in')) {
      act(() => button('Sign in')!.click());
      expect(props.onSignIn).toHaveBeenCalledTimes(1);
    }
  });

  it('opens the prepared mail in the mail program, ignoring a failure', async () => {
    const host = fakeHost({ appVersion: '1.4.0' });
    vi.mocked(host.openExternal).mockRejectedValue(new Error('not allowed'));
    await show(host);
    await act(async () => button('Email us')!.click());
    const url = vi.mocked(host.openExternal).mock.calls[0]![0];
    expect(url.startsWith('mailto:support@vendrix.example?subject=Vendrix%20Schedule%20feedback&body=')).toBe(
      true,
    );
    expect(decodeURIComponent(url.split('&body=')[1]!)).toBe('\n\n---\nVendrix Schedule 1.4.0 on Linux');
  });

  it('sends feedback from its own view and comes back to the button that opened it', async () => {
    const onSendFeedback = vi.fn(async () => undefined);
    await show(fakeHost(), {
      account: { status: 'signedIn', session: { orgId: 'o', orgName: 'Acme', email: 'a@acme.example' } },
      onSendFeedback,
    });
    act(() => button('Send feedback')!.click());
    expect(root().querySelector('.vr-panel-title')?.textContent).toBe('Send feedback');
    expect(document.activeElement?.getAttribute('placeholder')).toBe('Sum it up in a few words');
    act(() => button('Cancel')!.click());
    expect(root().querySelector('.vr-panel-title')?.textContent).toBe('Settings and about');
    expect(document.activeElement?.textContent).toBe('Send feedback');
    expect(onSendFeedback).not.toHaveBeenCalled();
  });
});
