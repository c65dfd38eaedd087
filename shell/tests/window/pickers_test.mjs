// The native file dialogs in the real window, answered from the keyboard: the
// save dialog adds the format's extension, asks before that name replaces an
// existing file, and grants only what was chosen; the open dialog grants the
// chosen file and a cancel grants nothing.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { windowTest } from './harness.mjs';
import { buildXInput } from './x_input.mjs';

const home = process.env.VENDRIX_TEST_HOME;
const docs = join(home, 'docs');
mkdirSync(docs, { recursive: true });
const existing = join(docs, 'Plan.xml');
writeFileSync(existing, 'keep me');
const notes = join(docs, 'notes.txt');
writeFileSync(notes, 'typed by hand');
const xInput = buildXInput(home);

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Starts the command from the page, then answers its dialogs with the key
// sequences given (each after a pause that lets the dialog appear).
// Dialogs open centred on window main, so the keys go there with the pointer.
async function pick(shell, name, args, ...answers) {
  const answer = shell.invoke(name, args);
  for (const keys of answers) {
    await sleep(2000);
    execFileSync(xInput, ['keys', `{At:${centre.x},${centre.y}}`, ...keys], { stdio: 'inherit' });
  }
  return answer;
}

let centre = { x: 800, y: 500 };

const handle = (path, sizeBytes) => ({ name: path.slice(path.lastIndexOf('/') + 1), path, sizeBytes });

windowTest('native open and save dialogs', async (shell) => {
  await shell.waitForContent('[data-testid=home-status]', (text) => text.startsWith('Vendrix Schedule '));
  const rect = await shell.send('GET', '/window/rect');
  centre = { x: rect.x + Math.floor(rect.width / 2), y: rect.y + Math.floor(rect.height / 2) };

  const saved = await pick(shell, 'pick_save_file', { suggestedName: 'tasks.csv', format: 'csv' },
    ['{Ctrl+a}', join(docs, 'tasks'), '{Enter}']);
  shell.expectEqual(saved.json, handle(join(docs, 'tasks.csv'), null), 'a name without extension');
  const exported = await shell.invoke('write_schedule_bytes', {},
    { raw: [65, 44, 66], headers: { 'x-schedule-path': encodeURIComponent(join(docs, 'tasks.csv')) } });
  shell.expectEqual(exported.json, null, 'the chosen destination is granted');

  // "Plan" becomes Plan.xml, which exists: declining returns to the dialog,
  // and cancelling it grants nothing.
  const declined = await pick(shell, 'pick_save_file', { suggestedName: 'Plan.xml', format: null },
    ['{Ctrl+a}', join(docs, 'Plan'), '{Enter}'], ['{Escape}'], ['{Escape}']);
  shell.expectEqual(declined.json, null, 'declined, then cancelled');
  shell.expectEqual((await shell.invoke('read_schedule_file', { path: existing })).status, 400,
    'nothing granted after declining');

  const replaced = await pick(shell, 'pick_save_file', { suggestedName: 'Plan.xml', format: null },
    ['{Ctrl+a}', join(docs, 'Plan'), '{Enter}'], ['{Alt+r}']);
  shell.expectEqual(replaced.json, handle(existing, 7), 'agreed to replace');
  shell.expectEqual(readFileSync(existing, 'utf8'), 'keep me', 'choosing replaces nothing yet');

  // The open dialog takes a name typed by hand, whatever its kind (Enter
  // once the dialog has looked the typed name up).
  const opened = await pick(shell, 'pick_schedule_file', { filter: null }, ['{Ctrl+l}', notes], ['{Enter}']);
  shell.expectEqual(opened.json, handle(notes, 13), 'a typed file in the open dialog');
  shell.expectEqual(Buffer.from((await shell.invoke('read_schedule_file', { path: notes })).bytes).toString(),
    'typed by hand', 'the opened file is readable');

  const cancelled = await pick(shell, 'pick_schedule_file', { filter: 'xml' }, ['{Escape}']);
  shell.expectEqual(cancelled.json, null, 'a cancelled open dialog');
});
