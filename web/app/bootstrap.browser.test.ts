import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchSchedulePage, type SchedulePage } from '../testing/schedulePage';

const ERROR_LOG_KEY = 'vendrix-tasks:errors';

describe('the page in a browser', () => {
  let app: SchedulePage;

  beforeAll(async () => {
    app = await launchSchedulePage();
  });
  afterAll(async () => {
    await app?.close();
  });

  it('boots to the home screen with the shell’s version once the core has loaded', async () => {
    const { page, shell } = app;
    await page.getByTestId('home-status').waitFor();
    expect(await page.getByTestId('home-status').textContent()).toBe('Vendrix Schedule 0.1.22 for Linux');
    // Linux: no updater question; a first start stores its install id, then announces it.
    const startup = shell.commands().filter((c) => c !== 'plugin:window|is_maximized');
    // The announcement leaves as the host is built, ahead of the first screen's requests;
    // the launch's files are asked for beside the version and the id.
    expect(startup.slice(0, 5)).toEqual([
      'app_version',
      'store_get',
      'take_pending_opens',
      'store_set',
      'plugin:http|fetch',
    ]);
    expect(shell.settings.get('installId')).toMatch(/^desk-[0-9a-f-]{36}$/);
    const analytics = shell.requests.find((r) => r.command === 'plugin:http|fetch')!;
    const described = JSON.parse(decodeURIComponent(analytics.headers['x-http-request'] ?? ''));
    expect(described.url).toBe('https://api.vendrix.example/api/analytics/events');
    expect(JSON.parse(new TextDecoder().decode(analytics.body)).events[0]).toEqual({
      name: 'schedule_installed',
      props: { platform: 'linux', version: '0.1.22' },
    });
  });

  it("marks the core's load in its steps, each once and in the order they happen", async () => {
    const { page } = app;
    await page.waitForFunction(() => performance.getEntriesByName('vendrix-open:core-loaded').length > 0);
    const marks = await page.evaluate(() =>
      performance
        .getEntriesByType('mark')
        .filter((m) => m.name.startsWith('vendrix-open:'))
        .map((m) => ({ step: m.name.slice('vendrix-open:'.length), at: m.startTime })),
    );
    const core = marks.filter((m) => m.step.startsWith('core-'));
    expect(core.map((m) => m.step)).toEqual(['core-fetched', 'core-compiled', 'core-loaded']);
    const script = marks.find((m) => m.step === 'page-script')!;
    expect(core[0]!.at).toBeGreaterThanOrEqual(script.at);
    // No file was named: nothing of an open is marked.
    expect(marks.map((m) => m.step)).not.toContain('open-request');
  });

  it('keeps its error log and install id across a reload', async () => {
    const { page, shell } = app;
    const installId = shell.settings.get('installId');
    await page.evaluate(() => {
      setTimeout(() => {
        throw new TypeError('lost the plot');
      });
    });
    await page.waitForFunction((key) => localStorage.getItem(key)?.includes('lost the plot'), ERROR_LOG_KEY);
    const before = shell.requests.length;

    await page.reload();
    await page.getByTestId('home-status').waitFor();
    const log = JSON.parse((await page.evaluate((key) => localStorage.getItem(key), ERROR_LOG_KEY)) ?? '[]');
    expect(log).toEqual([
      {
        at: expect.any(String),
        kind: 'error',
        message: 'TypeError: lost the plot',
        stack: expect.stringContaining('lost the plot'),
      },
    ]);
    const again = shell.requests.slice(before).map((r) => r.command);
    expect(again).not.toContain('store_set');
    expect(again).not.toContain('plugin:http|fetch');
    expect(shell.settings.get('installId')).toBe(installId);
  });

  it("renders the first screen once the theme's typeface is in, not in a fallback first", async () => {
    const { page } = app;
    // Before the page's script runs: note, when the first screen lands in the root,
    // which of the theme's faces have loaded.
    await page.addInitScript(() => {
      const w = window as unknown as { __facesAtFirstRender?: string[] };
      new MutationObserver((_, observer) => {
        const root = document.getElementById('root');
        if (!root?.firstChild) return;
        observer.disconnect();
        w.__facesAtFirstRender = [...document.fonts]
          .filter((face) => face.family.replace(/["']/g, '') === 'Inter')
          .map((face) => face.status);
      }).observe(document, { childList: true, subtree: true });
    });
    await page.reload();
    await page.getByTestId('home-status').waitFor();
    const statuses = await page.evaluate(
      () => (window as unknown as { __facesAtFirstRender?: string[] }).__facesAtFirstRender,
    );
    // One face per script; the Latin one (the screen's text) is in, the others wait for text of theirs.
    expect(statuses).toHaveLength(7);
    expect(statuses!.filter((status) => status === 'loaded')).toHaveLength(1);
    expect(statuses!.filter((status) => status === 'unloaded')).toHaveLength(6);
  });

  it('blocks the page menu except over text fields', async () => {
    const prevented = await app.page.evaluate(() => {
      const field = document.createElement('input');
      document.body.append(field);
      const click = (target: Element) => {
        const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 });
        target.dispatchEvent(event);
        return event.defaultPrevented;
      };
      const result = [click(document.querySelector('h1')!), click(field)];
      field.remove();
      return result;
    });
    expect(prevented).toEqual([true, false]);
  });

  it('window buttons act on the window and follow its maximized state', async () => {
    const { page, shell } = app;
    let maximized = false;
    shell
      .on('plugin:window|is_maximized', () => maximized)
      .on('plugin:window|toggle_maximize', () => {
        maximized = !maximized;
        return null;
      })
      .answer('plugin:window|minimize', null);
    await page.getByRole('button', { name: 'Minimize' }).click();
    await page.getByRole('button', { name: 'Maximize' }).click();
    await app.emit('window:resized', { width: 1920, height: 1080 });
    await page.getByRole('button', { name: 'Restore' }).waitFor();
    const window = shell.requests.filter(
      (r) => r.command === 'plugin:window|minimize' || r.command === 'plugin:window|toggle_maximize',
    );
    expect(window.map((r) => [r.command, r.args])).toEqual([
      ['plugin:window|minimize', { label: 'main' }],
      ['plugin:window|toggle_maximize', { label: 'main' }],
    ]);
  });
});
