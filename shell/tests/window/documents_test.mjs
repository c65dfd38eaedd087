// The documents side in the real window: a file named on the command line is
// waiting for the page, granted files are read and replaced, exports take raw
// bytes, settings and recovery copies land in the user's folders, files
// dropped on the window open instead of replacing the page, and a close with
// unsaved changes is held until the page agrees.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { windowTest } from './harness.mjs';
import { buildXInput } from './x_input.mjs';

const home = process.env.VENDRIX_TEST_HOME;
const docs = join(home, 'docs');
mkdirSync(docs, { recursive: true });
const plan = join(docs, 'plan one.xml');
writeFileSync(plan, '<Project><Name>\u00e9</Name></Project>');
const dropped = join(docs, 'dropped.mpp');
writeFileSync(dropped, 'mpp bytes');
const picture = join(docs, 'chart.png');
writeFileSync(picture, 'png bytes');
const handedOver = join(docs, 'second launch.xer');
writeFileSync(handedOver, 'xer');

const xInput = buildXInput(home);

// Key order of JSON objects means nothing to the page; compare without it.
function canon(value) {
  if (Array.isArray(value)) return value.map(canon);
  if (value && typeof value === 'object') {
    return Object.fromEntries(Object.keys(value).sort().map((key) => [key, canon(value[key])]));
  }
  return value;
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function drop(x, y, paths) {
  try {
    execFileSync(xInput, ['drop', String(x), String(y), ...paths.map((p) => 'file://' + encodeURI(p))],
      { stdio: 'inherit', timeout: 20000 });
    return 'accepted';
  } catch (error) {
    if (error.status === 1) return 'refused';
    throw error;
  }
}

async function eventsSeen(shell, count) {
  let events = [];
  for (let tries = 0; tries < 50; tries++) {
    events = await shell.execute('return window.__seenEvents');
    if (events.length >= count) break;
    await sleep(100);
  }
  return events;
}

windowTest('files, settings, recovery copies, drops and the close protocol', { args: ['-v', plan, 'notes.txt'] },
  async (shell) => {
    // Named on the command line before the page existed: the page takes it from the
    // queue when it starts and reads it (it holds no tasks, so it cannot open).
    await shell.waitForText('[data-testid=open-error] h1', (text) => text === 'plan one.xml could not be opened');
    shell.expectEqual(await shell.text('[data-testid=open-error] p'),
      'This file could not be read as a Microsoft Project schedule. It contains no tasks.', 'the file the page read');
    shell.expectEqual((await shell.invoke('take_pending_opens')).json, [], 'the queue after the page took it');

    // The rest speaks to the shell alone: a document of the page's origin without
    // the application, so nothing answers the shell's events but this test.
    const quiet = await shell.leaveApplication();
    await shell.execute(`const previous = window.__vendrixShellEvent;
      window.__seenEvents = [];
      window.__vendrixShellEvent = (name, payload) => {
        window.__seenEvents.push([name, payload]);
        if (previous) previous(name, payload);
      };`);


    const read = await shell.invoke('read_schedule_file', { path: plan });
    shell.expectEqual([read.status, read.contentType, Buffer.from(read.bytes).toString()],
      [200, 'application/octet-stream', readFileSync(plan, 'utf8')], 'read_schedule_file');
    const refused = await shell.invoke('read_schedule_file', { path: join(docs, 'chart.png') });
    shell.expectEqual([refused.status, refused.text], [400, 'That file was not opened through the app.'],
      'a file the shell never saw');

    const saved = '<Project>\r\n<Name>saved \u2713</Name>\r\n</Project>';
    shell.expectEqual((await shell.invoke('write_schedule_file', { path: plan, contents: saved })).json, null,
      'write_schedule_file');
    shell.expectEqual(readFileSync(plan, 'utf8'), saved, 'the file after saving');

    // An export to the granted document's path, raw bytes with the path in the header.
    const exported = await shell.invoke('write_schedule_bytes', {},
      { raw: [0, 1, 2, 255], headers: { 'x-schedule-path': encodeURIComponent(plan) } });
    shell.expectEqual([exported.status, exported.json], [200, null], 'write_schedule_bytes');
    shell.expectEqual([...readFileSync(plan)], [0, 1, 2, 255], 'the exported bytes');
    // A large body comes in parts: nothing lands before the last one, then the whole.
    const partOf = (index) => ({ 'x-schedule-path': encodeURIComponent(plan), 'x-schedule-part': `p1 ${index} 2` });
    const first = await shell.invoke('write_schedule_bytes', {}, { raw: [60, 80], headers: partOf(0) });
    shell.expectEqual([first.status, first.json, [...readFileSync(plan)]], [200, null, [0, 1, 2, 255]],
      'the first part kept aside');
    await shell.invoke('write_schedule_bytes', {}, { raw: [62], headers: partOf(1) });
    shell.expectEqual([...readFileSync(plan)], [60, 80, 62], 'the parts written whole');
    const lost = await shell.invoke('write_schedule_bytes', {},
      { raw: [1], headers: { 'x-schedule-path': '%zz' } });
    shell.expectEqual(lost.text, "The export's destination could not be read.", 'an unreadable destination');

    // Settings and Recent in the user's configuration folder.
    shell.expectEqual((await shell.invoke('store_set', { key: 'autosaveProjectXml', value: '1' })).json, null,
      'store_set');
    shell.expectEqual((await shell.invoke('store_get', { key: 'autosaveProjectXml' })).json, '1', 'store_get');
    const entry = { path: plan, name: 'plan one.xml', openedAt: '2024-05-01T10:00:00.000Z', location: 'docs' };
    shell.expectEqual((await shell.invoke('recent_add', { file: entry })).json, null, 'recent_add');
    shell.expectEqual(canon((await shell.invoke('recent_list')).json), canon([entry]), 'recent_list');
    const settings = JSON.parse(readFileSync(join(process.env.XDG_CONFIG_HOME, 'com.vendrix.schedule', 'schedule.json'), 'utf8'));
    // The page keeps its install id there too.
    shell.expectEqual([settings.prefs.autosaveProjectXml, settings.recent], ['1', [entry]],
      'schedule.json, members in their order');

    // A recovery copy beside the document, its bytes as the raw body, read back raw, then discarded.
    const copy = [...Buffer.from('<Project/>')];
    shell.expectEqual((await shell.invoke('recovery_write_bytes', {},
      { raw: copy, headers: { 'x-schedule-path': encodeURIComponent(plan) } })).json, null, 'recovery_write_bytes');
    shell.expect(existsSync(plan + '.vendrix-recovery.xml'), 'the side copy exists');
    const probe = (await shell.invoke('recovery_probe', { path: plan })).json;
    shell.expectEqual(probe.sizeBytes, 10, 'recovery_probe size');
    shell.expect(Math.abs(probe.writtenAtMs - Date.now()) < 60000, `recovery_probe time ${probe.writtenAtMs}`);
    shell.expectEqual(Buffer.from((await shell.invoke('recovery_read', { path: plan })).bytes).toString(),
      '<Project/>', 'recovery_read');
    shell.expectEqual((await shell.invoke('recovery_discard', { path: plan })).json, null, 'recovery_discard');
    shell.expectEqual((await shell.invoke('recovery_probe', { path: plan })).json, null, 'probe after discarding');

    // Files dropped on the window: the schedule file opens, the picture is
    // left alone, and the page stays where it is.
    const rect = await shell.send('GET', '/window/rect');
    const [x, y] = [rect.x + Math.floor(rect.width / 2), rect.y + Math.floor(rect.height / 2)];
    shell.expectEqual(drop(x, y, [picture, dropped]), 'accepted', 'the drop of two files');
    const events = await eventsSeen(shell, 1);
    shell.expectEqual(canon(events), canon([['schedule:open-file', { path: dropped, name: 'dropped.mpp', sizeBytes: 9 }]]),
      'events after the drop');
    shell.expectEqual(await shell.url(), quiet, 'address after the drop');
    shell.expectEqual((await shell.invoke('read_schedule_file', { path: dropped })).status, 200,
      'the dropped file is granted');
    shell.expectEqual((await shell.invoke('read_schedule_file', { path: picture })).status, 400,
      'the dropped picture is not');
    // A picture alone is taken from the web view too, and opens nothing.
    drop(x, y, [picture]);
    await sleep(300);
    shell.expectEqual((await shell.execute('return window.__seenEvents')).length, 1, 'events after the picture');
    shell.expectEqual(await shell.url(), quiet, 'address after the picture');

    // A second launch hands its files and its lone project link to this
    // program and ends; the link arrives twice and is taken once.
    await shell.execute('window.__seenEvents = []');
    shell.expectEqual(await shell.launch([handedOver, join(docs, 'missing.xml')]), 0, 'a second launch with files');
    shell.expectEqual(canon(await eventsSeen(shell, 1)),
      canon([['schedule:open-file', { path: handedOver, name: 'second launch.xer', sizeBytes: 3 }]]),
      'events after the second launch');
    const link = 'vendrix-schedule://project/p-1?org=o1';
    shell.expectEqual(await shell.launch([link]), 0, 'a second launch with a project link');
    shell.expectEqual((await eventsSeen(shell, 3)).slice(1),
      [['schedule:project-link', null], ['schedule:project-link', null]], 'events after the link');
    shell.expectEqual((await shell.invoke('take_pending_link')).json, link, 'take_pending_link');
    shell.expectEqual((await shell.invoke('take_pending_link')).json, null, 'take_pending_link again');

    // The close protocol: with unsaved changes the close is held and the page
    // is asked, once per request; close_window then closes without asking.
    await shell.execute('window.__seenEvents = []');
    shell.expectEqual((await shell.invoke('set_document_dirty', { dirty: true })).json, null, 'set_document_dirty');
    for (let request = 1; request <= 2; request++) {
      await shell.invoke('plugin:window|close');
      const held = await eventsSeen(shell, request);
      shell.expectEqual(held, Array(request).fill(['schedule:close-requested', null]), `close request ${request}`);
    }
    shell.expectEqual(await shell.url(), quiet, 'the window after held closes');

    // The window may be gone before the script can report back.
    await shell.executeAsync(`const done = arguments[0];
      fetch('ipc://localhost/close_window', { method: 'POST', headers: { 'content-type': 'application/json' }, body: '{}' })
        .catch(() => {});
      setTimeout(() => done(null), 100);`).catch(() => {});
    let gone = false;
    for (let tries = 0; tries < 50 && !gone; tries++) {
      await sleep(100);
      try {
        await shell.url();
      } catch {
        gone = true;
      }
    }
    shell.expect(gone, 'window main is still open after close_window');
  });
