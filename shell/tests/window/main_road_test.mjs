// The main road, as a new user walks it in the real window: a Project XML file
// named on the command line opens in the editor, a longer duration moves the
// task's successor, undo and redo take it back and forth, Ctrl+S saves, the
// program started again shows the change, and a close with an unsaved edit
// asks first. Then a recovery copy survives the program being killed and is
// recovered, and a save into a folder that became read-only keeps the edit
// and says why.
//
// With VENDRIX_SCREENSHOTS=<folder> each step leaves a PNG there to look at.
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { KEYS, ShellSession, until, windowTest } from './harness.mjs';

const SAMPLE = join(process.env.VENDRIX_SAMPLES_DIR ?? '', 'claur__ProjectLibre__New Product.xml');
const home = process.env.VENDRIX_TEST_HOME;
const docs = join(home, 'docs');
mkdirSync(docs, { recursive: true });
// The folder is a small file system of its own, so the test can make it read-only
// under a program that runs as root (for whom permission bits change nothing).
execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=8m', 'vendrix-docs', docs]);
process.on('exit', () => {
  try {
    execFileSync('umount', ['-l', docs]);
  } catch {
    // already gone
  }
});
const plan = join(docs, 'New Product.xml');
copyFileSync(SAMPLE, plan);

// Row 3 "Prototype design" (uid 4, 25 days) drives row 4 "Test prototype" (uid 5).
const DURATION = '[aria-label="Duration in days of task 3"]';
const SUCCESSOR_BAR = '.vr-gk-bar[data-id="5"]';

const shots = process.env.VENDRIX_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });
let shotNumber = 0;
async function shot(shell, name) {
  if (!shots) return;
  shotNumber += 1;
  writeFileSync(join(shots, `${String(shotNumber).padStart(2, '0')}-${name}.png`), await shell.screenshot());
}


async function clickButton(shell, text) {
  const found = await shell.execute(
    `const b = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0]);
     if (!b) return false; b.click(); return true;`,
    [text],
  );
  if (!found) throw new Error(`no button "${text}"`);
}

// A field's value, or the value a table cell at rest keeps.
const value = (shell, selector) =>
  shell.execute('const e = document.querySelector(arguments[0]); return e ? e.value ?? e.dataset.value : null', [
    selector,
  ]);
const barLeft = (shell) =>
  shell.execute('const e = document.querySelector(arguments[0]); return e ? e.getBoundingClientRect().left : null', [
    SUCCESSOR_BAR,
  ]);
const dialogTitle = (shell) =>
  shell.execute("const d = document.querySelector('[role=dialog] .vr-panel-title'); return d ? d.textContent : null");
const saveState = (shell) =>
  shell.execute("const e = document.querySelector('[data-testid=save-state]'); return e ? e.textContent : null");

async function typeDuration(shell, days) {
  // The cell at rest takes the focus; F2 makes its field, with its text selected.
  await shell.click(DURATION);
  await shell.press(KEYS.f2);
  const element = await shell.find(DURATION);
  await shell.send('POST', `/element/${element}/value`, { text: `${days}${KEYS.enter}` });
  // Leave the grid, so the next keys are the editor's commands, not the field's.
  await shell.execute('document.activeElement && document.activeElement.blur()');
}

async function openedInEditor(shell) {
  await shell.waitForContent('[data-testid=title-file]', (text) => text === 'New Product.xml');
  await until('the table and the chart', async () => (await value(shell, DURATION)) && (await barLeft(shell)));
}

/** The duration written for a task in the file on disk. */
function durationOnDisk(uid) {
  const xml = readFileSync(plan, 'utf8');
  for (const task of xml.split('<Task>').slice(1)) {
    if (task.includes(`<UID>${uid}</UID>`)) return /<Duration>([^<]*)<\/Duration>/.exec(task)?.[1];
  }
  return null;
}

// The program the driver started: the driver's child running our binary.
function programPid(shell) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      const command = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0')[0];
      if (parent === shell.driver.process.pid && command === shell.binary) return Number(entry);
    } catch {
      // a process that ended meanwhile
    }
  }
  return null;
}

async function startAgain(shell) {
  await shell.send('DELETE', '').catch(() => {});
  const created = await shell.driver.send('POST', '/session', {
    capabilities: {
      alwaysMatch: { 'webkitgtk:browserOptions': { binary: shell.binary, args: ['--automation', plan] } },
    },
  });
  return new ShellSession(shell.driver, created.sessionId, shell.binary);
}

async function closeWindow(shell) {
  await shell.click('button[aria-label=Close]').catch(() => {});
  await shell.waitForExit();
}

windowTest('open, edit, undo, save, reopen, recover and a refused save, as a user does', { args: [plan] },
  async (first) => {
    let shell = first;
    // Start: the home screen comes up and the file named on the command line opens.
    await openedInEditor(shell);
    await shot(shell, 'opened');
    shell.expectEqual(await value(shell, DURATION), '25', 'duration as read');
    shell.expectEqual(await saveState(shell), 'No changes', 'save state as opened');
    const before = await barLeft(shell);

    // A longer duration moves the successor; undo takes it back, redo again.
    await typeDuration(shell, 30);
    const moved = await until('the successor to move', async () => {
      const left = await barLeft(shell);
      return left > before ? left : null;
    });
    shell.expectEqual(await value(shell, DURATION), '30', 'duration after the edit');
    shell.expectEqual(await saveState(shell), 'Unsaved changes', 'save state after the edit');
    await shot(shell, 'edited');
    await shell.press(KEYS.ctrl, 'z');
    await until('undo', async () => (await barLeft(shell)) === before);
    shell.expectEqual(await value(shell, DURATION), '25', 'duration after undo');
    await shot(shell, 'undone');
    await shell.press(KEYS.ctrl, 'y');
    await until('redo', async () => (await barLeft(shell)) === moved);
    shell.expectEqual(await value(shell, DURATION), '30', 'duration after redo');

    // Ctrl+S saves over the file (saying yes when told what the file loses).
    await shell.press(KEYS.ctrl, 's');
    await until('the save or its question', async () =>
      (await saveState(shell)) === 'Saved' || ((await dialogTitle(shell)) ?? '').startsWith('Saving will change'));
    if ((await saveState(shell)) !== 'Saved') {
      await shot(shell, 'field-loss-question');
      await clickButton(shell, 'Overwrite New Product.xml');
      await until('the save', async () => (await saveState(shell)) === 'Saved');
    }
    shell.expectEqual(durationOnDisk(4), 'PT240H0M0S', 'the duration written to the file');
    await shot(shell, 'saved');

    // The program started again shows the change.
    await closeWindow(shell);
    shell = await startAgain(shell);
    await openedInEditor(shell);
    shell.expectEqual([await value(shell, DURATION), await barLeft(shell)], ['30', moved], 'the plan as reopened');
    await shot(shell, 'reopened');

    // An unsaved edit and a close: the program asks first, and Keep editing keeps it.
    await typeDuration(shell, 31);
    await until('the edit', async () => (await saveState(shell)) === 'Unsaved changes');
    await shell.click('button[aria-label=Close]');
    await until('the leave question', async () => (await dialogTitle(shell)) === 'Save changes to New Product.xml?');
    await shot(shell, 'leave-question');
    await clickButton(shell, 'Keep editing');
    await until('the question to close', async () => (await dialogTitle(shell)) === null);
    shell.expectEqual(await value(shell, DURATION), '31', 'the edit after Keep editing');

    // Recovery: the copy is written, the program is killed, and the next start offers it.
    await until('the recovery copy', async () => existsSync(`${plan}.vendrix-recovery.xml`), 10000);
    const pid = programPid(shell);
    shell.expect(pid !== null, 'the program’s process');
    process.kill(pid, 'SIGKILL');
    await until('the program to die', async () => !existsSync(`/proc/${pid}`));
    shell = await startAgain(shell);
    await until('the recovery question', async () =>
      (await dialogTitle(shell)) === 'Recover unsaved changes to New Product.xml?');
    await shot(shell, 'recovery-question');
    await clickButton(shell, 'Recover changes');
    await until('the recovered edit', async () => (await value(shell, DURATION)) === '31');
    shell.expectEqual(await saveState(shell), 'Unsaved changes', 'a recovered plan is unsaved');
    await shot(shell, 'recovered');

    // The folder becomes read-only: the save fails, says why, and the edit stays.
    execFileSync('mount', ['-o', 'remount,ro', docs]);
    try {
      await shell.press(KEYS.ctrl, 's');
      await until('the failed save', async () => (await saveState(shell)) === 'Not saved');
      const reason = await shell.execute(
        "const e = document.querySelector('[data-testid=editor-refusal]'); return e ? e.textContent : null");
      shell.expect(/read-only/i.test(reason ?? ''), `the reason shown: ${reason}`);
      shell.expectEqual(await value(shell, DURATION), '31', 'the edit after the failed save');
      shell.expectEqual(durationOnDisk(4), 'PT240H0M0S', 'the file after the failed save');
      await shot(shell, 'read-only-save');
    } finally {
      execFileSync('mount', ['-o', 'remount,rw', docs]);
    }
    await shell.send('DELETE', '').catch(() => {});
  });
