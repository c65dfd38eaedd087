// The undecorated window on a desktop (under a window manager): it carries the
// program's icon, moves by its title bar and resizes by its edges with real
// pointer drags, tells the page when printing is over, and hands links for a
// new window to the system's handler within the URL opener's scope.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync, chmodSync } from 'node:fs';
import { join } from 'node:path';
import { windowTest } from './harness.mjs';
import { buildXInput } from './x_input.mjs';

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

async function until(what, check, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await check();
    if (last) return last;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

const home = process.env.VENDRIX_TEST_HOME;
const xInput = buildXInput(home);

// A stand-in for the system's browser and mail program: the desktop's default
// handler for web and mail addresses writes each address it gets to a file.
const opened = join(home, 'opened-addresses.txt');
const handler = join(home, 'fake-browser');
writeFileSync(handler, `#!/bin/sh\necho "$1" >> "${opened}"\n`);
chmodSync(handler, 0o755);
mkdirSync(join(process.env.XDG_DATA_HOME, 'applications'), { recursive: true });
writeFileSync(
  join(process.env.XDG_DATA_HOME, 'applications', 'fake-browser.desktop'),
  `[Desktop Entry]\nType=Application\nName=Fake browser\nExec=${handler} %u\n` +
    'MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n',
);
writeFileSync(
  join(process.env.XDG_CONFIG_HOME, 'mimeapps.list'),
  '[Default Applications]\nx-scheme-handler/http=fake-browser.desktop\n' +
    'x-scheme-handler/https=fake-browser.desktop\nx-scheme-handler/mailto=fake-browser.desktop\n',
);
const openedAddresses = () => (existsSync(opened) ? readFileSync(opened, 'utf8').trim().split('\n') : []);

const windowManager = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
process.on('exit', () => windowManager.kill());

const rect = (shell) => shell.send('GET', '/window/rect');

windowTest('the undecorated window moves, resizes, prints and opens links like a framed one', async (shell) => {
  await shell.waitForText('.vr-titlebar', () => true);
  await until('the window manager', async () => {
    const answer = await shell.invoke('plugin:window|is_maximized', { label: 'main' });
    return answer.json === false;
  });

  // The icon: every size of the drawing, for the window and the task switcher.
  const icon = execFileSync('xprop', ['-len', '2000000', '-name', 'Vendrix Schedule', '_NET_WM_ICON'], {
    encoding: 'utf8',
    maxBuffer: 64 * 1024 * 1024,
  });
  const sizes = [...icon.matchAll(/Icon \((\d+) x (\d+)\)/g)].map((m) => Number(m[1]));
  shell.expectEqual(sizes, [16, 24, 32, 48, 64, 128, 256], 'icon sizes on the window');

  // A drag on the title bar moves the window by the pointer's travel (kept off the
  // screen's edges, where the window manager holds a window back).
  const before = await rect(shell);
  const bar = { x: before.x + 300, y: before.y + 20 };
  execFileSync(xInput, ['press', bar.x, bar.y, bar.x - 60, bar.y + 50].map(String));
  const moved = await until('the move', async () => {
    const now = await rect(shell);
    return now.x !== before.x ? now : null;
  });
  shell.expectEqual([moved.x - before.x, moved.y - before.y, moved.width, moved.height], [-60, 50, before.width, before.height],
    'window after a title-bar drag');

  // A drag on the right edge widens it; one on the bottom edge makes it taller.
  const right = { x: moved.x + moved.width - 2, y: moved.y + 300 };
  execFileSync(xInput, ['press', right.x, right.y, right.x - 150, right.y].map(String));
  const narrower = await until('the resize', async () => {
    const now = await rect(shell);
    return now.width !== moved.width ? now : null;
  });
  shell.expectEqual([narrower.x, narrower.width], [moved.x, moved.width - 150], 'window after a right-edge drag');
  const bottom = { x: narrower.x + 400, y: narrower.y + narrower.height - 2 };
  execFileSync(xInput, ['press', bottom.x, bottom.y, bottom.x, bottom.y - 80].map(String));
  const shorter = await until('the second resize', async () => {
    const now = await rect(shell);
    return now.height !== narrower.height ? now : null;
  });
  shell.expectEqual(shorter.height, narrower.height - 80, 'height after a bottom-edge drag');

  // Printing asked of the shell ends with "afterprint" in the page, once, even
  // when the user cancels the print dialog.
  await shell.execute(`window.__printEvents = [];
    addEventListener('beforeprint', () => window.__printEvents.push('beforeprint'));
    addEventListener('afterprint', () => window.__printEvents.push('afterprint'));
    window.__printAnswer = fetch('ipc://localhost/print_window', { method: 'POST', headers: { 'content-type': 'application/json' }, body: '{}' })
      .then((r) => r.status);`);
  await sleep(1500); // the print dialog opens and takes the focus
  execFileSync(xInput, ['keys', '{Escape}']);
  await until('the print dialog to close', async () =>
    (await shell.executeAsync('window.__printAnswer.then(arguments[0])')) === 200);
  await sleep(300);
  shell.expectEqual(await shell.execute('return window.__printEvents'), ['afterprint'], 'page events of a cancelled print');

  // Links for a new window: inside the opener's scope they reach the system's
  // handler; outside it, and without a new window, nothing opens and the page stays.
  await shell.execute(`document.body.insertAdjacentHTML('beforeend',
    '<div style="position:fixed;left:20px;bottom:20px;z-index:99;background:#fff">' +
    '<a id="help" href="https://www.vendrix.example/help" target="_blank">Help</a> ' +
    '<a id="mail" href="mailto:support@vendrix.example" target="_blank">Mail</a> ' +
    '<a id="away" href="https://elsewhere.test/" target="_blank">Away</a> ' +
    '<a id="same" href="https://www.vendrix.example/plain">Plain</a></div>');`);
  for (const id of ['help', 'away', 'same', 'mail']) {
    const element = await shell.find(`#${id}`);
    await shell.send('POST', `/element/${element}/click`, {});
    await sleep(300);
  }
  await until('the handler to run twice', async () => openedAddresses().length >= 2);
  await sleep(500);
  shell.expectEqual(openedAddresses(), ['https://www.vendrix.example/help', 'mailto:support@vendrix.example'],
    'addresses handed to the system');
  shell.expectEqual(await shell.url(), 'vendrix-app://localhost/index.html', 'the page after the clicks');
});
