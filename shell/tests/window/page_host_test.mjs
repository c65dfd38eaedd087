// The page host in the real window: the title-bar buttons act on the window
// (under a window manager, as on a desktop), the plug-ins answer the page, and
// the install id and the error log survive closing the program with its own
// Close button and starting it again.
import { spawn } from 'node:child_process';
import { ShellSession, windowTest } from './harness.mjs';

const ERROR_LOG_KEY = 'vendrix-tasks:errors';

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Maximize and minimize are window-manager requests: without one, X ignores them.
const windowManager = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
process.on('exit', () => windowManager.kill());

async function until(what, check, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

async function click(shell, selector) {
  const element = await shell.find(selector);
  await shell.send('POST', `/element/${element}/click`, {});
}

async function windowState(shell) {
  // One WebDriver command at a time: the driver does not take parallel ones.
  const maximized = await shell.invoke('plugin:window|is_maximized', { label: 'main' });
  const minimized = await shell.invoke('plugin:window|is_minimized', { label: 'main' });
  return { maximized: maximized.json, minimized: minimized.json };
}

const errorLog = (shell) => shell.execute(`return JSON.parse(localStorage.getItem('${ERROR_LOG_KEY}') || '[]');`);

windowTest('window buttons act on the window; install id and error log survive a restart', async (shell) => {
  await shell.waitForContent('[data-testid=home-status]', (text) => text === 'Vendrix Schedule 0.1.22 for Linux');
  await until('the window manager', async () => (await windowState(shell)).maximized === false);

  const first = await shell.invoke('store_get', { key: 'installId' });
  shell.expect(/^desk-[0-9a-f-]{36}$/.test(first.json), `install id ${JSON.stringify(first)}`);

  // An uncaught error lands in the log.
  await shell.execute("setTimeout(() => { throw new TypeError('lost in the window'); });");
  await until('the error log entry', async () => (await errorLog(shell)).length === 1);

  // Maximize, then Restore: the window follows, and the button follows the window.
  await click(shell, 'button[aria-label=Maximize]');
  await until('maximized', async () => (await windowState(shell)).maximized);
  await shell.waitForText('button[title=Restore]', () => true);
  await click(shell, 'button[aria-label=Restore]');
  await until('restored', async () => !(await windowState(shell)).maximized);
  await shell.waitForText('button[title=Maximize]', () => true);

  // Clicked from the page: a driver's click waits for the page to draw the click,
  // which a minimized window may never do.
  await shell.execute("document.querySelector('button[aria-label=Minimize]').click();");
  await until('minimized', async () => (await windowState(shell)).minimized);
  await shell.invoke('plugin:window|unminimize', { label: 'main' });
  await until('shown again', async () => !(await windowState(shell)).minimized);

  // The plug-ins' refusals reach the page as text: an address outside the HTTP
  // client's scope never leaves the machine, one outside the opener's is not opened.
  const description = { rid: 1, method: 'GET', url: 'https://elsewhere.test/data?token=x', headers: [] };
  const refusedFetch = await shell.invoke('plugin:http|fetch', null, {
    raw: [],
    headers: { 'x-http-request': encodeURIComponent(JSON.stringify(description)) },
  });
  shell.expectEqual([refusedFetch.status, refusedFetch.text],
    [400, "The address is outside the HTTP client's scope: https://elsewhere.test"], 'fetch outside the scope');
  const refusedOpen = await shell.invoke('plugin:opener|open_url', { url: 'https://elsewhere.test/' });
  shell.expectEqual([refusedOpen.status, refusedOpen.text],
    [400, "The address is outside the URL opener's scope: https://elsewhere.test"], 'open_url outside the scope');
  const copied = await shell.invoke('plugin:clipboard-manager|write_text', { text: 'Plan A' });
  shell.expectEqual([copied.status, copied.json], [200, null], 'clipboard write');

  // Close ends the program (nothing is unsaved), as the system's close would. The
  // click's own answer may not arrive: the window it went to is gone.
  await click(shell, 'button[aria-label=Close]').catch(() => {});
  await shell.waitForExit();

  // The same user starts the program again (the driver holds one session at a time).
  await shell.send('DELETE', '').catch(() => {});
  const created = await shell.driver.send('POST', '/session', {
    // The driver puts "--automation" in front of the first session's arguments only.
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: shell.binary, args: ['--automation'] } } },
  });
  const again = new ShellSession(shell.driver, created.sessionId, shell.binary);
  try {
    await again.waitForContent('[data-testid=home-status]', (text) => text === 'Vendrix Schedule 0.1.22 for Linux');
    const second = await again.invoke('store_get', { key: 'installId' });
    again.expectEqual(second.json, first.json, 'install id after a restart');
    const log = await errorLog(again);
    again.expectEqual(
      log.map((entry) => [entry.kind, entry.message]),
      [['error', 'TypeError: lost in the window']],
      'error log after a restart',
    );
  } finally {
    await again.send('DELETE', '').catch(() => {});
  }
});
