// The person check in the real window, against the cloud stand-in's bridge
// page: the window opens beside `main`, shows only the allowed page, and
// answers how the check ended, from the page's return address or from the
// window being closed. A check done by keyboard in the window buys an upload
// token from the stand-in, so the token is the one its page issued.
import { execFileSync, spawn } from 'node:child_process';
import { windowTest } from './harness.mjs';
import { buildXInput } from './x_input.mjs';

const home = process.env.VENDRIX_TEST_HOME;
const xInput = buildXInput(home);
// New windows take the focus, and Alt+F4 closes one, as on a desktop.
const windowManager = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
process.on('exit', () => windowManager.kill());

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function startStandin() {
  const child = spawn(process.env.VENDRIX_CLOUD_STANDIN, ['--control', '--work-delay-ms', '0'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  process.on('exit', () => child.kill());
  return new Promise((resolve, reject) => {
    let seen = '';
    child.stdout.on('data', (chunk) => {
      seen += chunk;
      const found = /listening on (\S+)/.exec(seen);
      if (found) resolve(found[1]);
    });
    child.on('exit', (code) => reject(new Error(`the stand-in ended (${code}) before it listened`)));
  });
}

const standin = await startStandin();
const bridge = `${standin}/captcha-bridge?return=${encodeURIComponent('vendrix-schedule://captcha')}`;

async function control(path, body) {
  const response = await fetch(standin + path, { method: 'POST', body: JSON.stringify(body) });
  if (!response.ok) throw new Error(`${path}: ${response.status}`);
}

// Waits until the stand-in served the bridge page count times in all.
async function bridgeLoads(count) {
  for (let i = 0; i < 100; i++) {
    const requests = await (await fetch(`${standin}/__control/requests?path=/captcha-bridge`)).json();
    if (requests.filter((r) => r.method === 'GET').length >= count) return;
    await sleep(100);
  }
  throw new Error(`the bridge page was not loaded ${count} times`);
}

const keys = (...sequence) => execFileSync(xInput, ['keys', ...sequence]);

windowTest('the person check answers from its own window', async (shell) => {
  await shell.waitForContent('[data-testid=home-status]', (text) => text.startsWith('Vendrix Schedule '));

  const refused = await shell.invoke('solve_captcha', { bridgeUrl: 'https://evil.example/captcha-bridge' });
  shell.expectEqual([refused.status, refused.text], [400, 'The captcha bridge must be an www.vendrix.example page.'],
    'a foreign page');
  const notUrl = await shell.invoke('solve_captcha', { bridgeUrl: 'captcha bridge' });
  shell.expectEqual(notUrl.text, 'The captcha bridge address is not a URL: relative URL without a base', 'no URL');

  // The page decides at once (the stand-in's control): the window reads the return.
  await control('/__control/captcha', { outcome: 'failed', reason: 'captcha_failed' });
  const failed = await shell.invoke('solve_captcha', { bridgeUrl: bridge });
  shell.expectEqual(failed.json, { outcome: 'failed', reason: 'captcha_failed' }, 'a failed check');

  // A person ticks the box and continues, by keyboard, in the check's window.
  const solving = shell.invoke('solve_captcha', { bridgeUrl: bridge });
  await bridgeLoads(2);
  await sleep(1500);
  const shot = process.env.VENDRIX_CAPTCHA_SHOT ?? `${home}/captcha.png`;
  execFileSync(xInput, ['shot', shot]);
  console.log(`screenshot of the check's window: ${shot}`);
  keys(' ', '{Tab}', '{Enter}');
  const solved = await solving;
  shell.expectEqual(solved.json?.outcome, 'token', `a solved check: ${JSON.stringify(solved)}`);
  const init = await fetch(`${standin}/api/public/schedule/init`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ captchaToken: solved.json.token }),
  });
  shell.expectEqual(init.status, 200, 'the token buys an upload');

  // Closed by hand: cancelled.
  const closing = shell.invoke('solve_captcha', { bridgeUrl: bridge });
  await bridgeLoads(3);
  await sleep(1000);
  keys('{Alt+F4}');
  shell.expectEqual((await closing).json, { outcome: 'cancelled' }, 'a window closed by hand');

  // A second check while one waits: the first is cancelled, the second goes on.
  // One driver command carries both; the stand-in decides only the second page.
  const both = shell.executeAsync(
    `const [bridge, done] = arguments;
     const solve = () => fetch('ipc://localhost/solve_captcha', {
       method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ bridgeUrl: bridge }),
     }).then((r) => r.json());
     const first = solve();
     setTimeout(() => Promise.all([first, solve()]).then(done, (e) => done(String(e))), 4000);`,
    [bridge],
  );
  await bridgeLoads(4);
  await control('/__control/captcha', { outcome: 'token' });
  const [first, second] = await both;
  shell.expectEqual(first, { outcome: 'cancelled' }, 'the first check, replaced');
  shell.expectEqual(second?.outcome, 'token', `the second check: ${JSON.stringify(second)}`);
});
