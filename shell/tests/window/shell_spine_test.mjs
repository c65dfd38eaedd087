// The shell's spine in the real window: the program starts, serves the page
// from its embedded assets, the core's WebAssembly runs, the page's commands
// reach the shell and its events reach the page, the window has its size,
// the page cannot leave its origin, and a second launch is handed over to the
// running program.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { colourCount, decodePng, windowTest } from './harness.mjs';

windowTest('window main boots the embedded page and answers its commands', async (shell) => {
  await shell.waitForContent('[data-testid=home-status]', (text) => text === 'Vendrix Schedule 0.1.22 for Linux');
  shell.expectEqual(await shell.url(), 'vendrix-app://localhost/index.html', 'start address');

  const version = await shell.invoke('app_version');
  shell.expectEqual([version.status, version.contentType, version.json], [200, 'application/json', '0.1.22'],
    'app_version');
  const updater = await shell.invoke('updater_available');
  shell.expectEqual(updater.json, false, 'updater_available');
  const unknown = await shell.invoke('app_versions');
  shell.expectEqual([unknown.status, unknown.text], [400, 'Command app_versions not found'], 'unknown command');
  // A raw-bytes request with its own header gets through to the dispatcher.
  const raw = await shell.invoke('no_such_upload', {}, { raw: [0, 255, 0], headers: { 'x-schedule-path': '%2Fa.xml' } });
  shell.expectEqual([raw.status, raw.text], [400, 'Command no_such_upload not found'], 'raw-bytes request');
  const refused = await shell.invoke('plugin:dialog|open', {});
  shell.expectEqual([refused.status, refused.text], [400, 'Command plugin:dialog|open not allowed'],
    'plug-in command without permission');

  // The first frame may still be on its way: a blank window is a failure
  // only when it stays blank.
  let colours = 0;
  for (let tries = 0; tries < 50 && colours < 2; tries++) {
    if (tries > 0) await new Promise((resolve) => setTimeout(resolve, 200));
    colours = colourCount(decodePng(await shell.screenshot()));
  }
  shell.expect(colours > 1, `the screenshot stays one colour`);

  // Window main opens centred at 1400 x 820 (the screen is 1600 x 1000) and
  // does not shrink below 720 x 480.
  shell.expectEqual(await shell.send('GET', '/window/rect'), { x: 100, y: 90, width: 1400, height: 820 },
    'initial window rectangle');

  // Events reach the page's __vendrixShellEvent: a size change announces itself.
  await shell.recordEvents();
  const shrunk = await shell.send('POST', '/window/rect', { width: 500, height: 300 });
  shell.expectEqual([shrunk.width, shrunk.height], [720, 480], 'size after shrinking below the minimum');
  shell.expectEqual(await shell.waitForEvents(1), [['window:resized', { height: 480, width: 720 }]],
    'events after the size change');

  // The page cannot take window main to another origin.
  await shell.execute("location.href = 'https://www.vendrix.example/'");
  await new Promise((resolve) => setTimeout(resolve, 500));
  shell.expectEqual(await shell.url(), 'vendrix-app://localhost/index.html', 'address after a navigation away');

  // A second launch hands its arguments and working folder over to this
  // program and ends: a bare file name is found in the second launch's own
  // folder, and a lone project link is announced twice.
  await shell.recordEvents();
  const folder = mkdtempSync(join(tmpdir(), 'second-launch-'));
  writeFileSync(join(folder, 'plan.xml'), '<Project/>');
  shell.expectEqual(await shell.launch(['--verbose', 'plan.xml'], { cwd: folder }), 0,
    'exit code of a second launch with a file');
  const [[event, handle]] = await shell.waitForEvents(1);
  shell.expectEqual([event, handle.path, handle.name], ['schedule:open-file', join(folder, 'plan.xml'), 'plan.xml'],
    'event of the handed-over file');
  shell.expectEqual(await shell.launch(['vendrix-schedule://project/abc']), 0,
    'exit code of a second launch with a link');
  await shell.waitForEvents(3);
  await new Promise((resolve) => setTimeout(resolve, 300));  // no third announcement follows
  shell.expectEqual((await shell.waitForEvents(3)).slice(1),
    [['schedule:project-link', null], ['schedule:project-link', null]], 'events of the handed-over link');
  rmSync(folder, { recursive: true });
});
