// Task details in the real window, from the keyboard: a file named on the command line
// opens, Shift+F2 opens the details of the selected task with the focus on its
// constraint, the arrows pin the task to its own start, notes typed are kept as the
// dialog closes with Escape, the focus goes back to the cell it came from, and Ctrl+S
// writes both into the file. Cancel then takes back what the dialog sent.
//
// With VENDRIX_SCREENSHOTS=<folder> the dialog leaves a PNG there to look at.
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { colourCount, cropImage, decodePng, KEYS, until, windowTest } from './harness.mjs';

const SAMPLE = join(process.env.VENDRIX_SAMPLES_DIR ?? '', 'claur__ProjectLibre__New Product.xml');
const docs = join(process.env.VENDRIX_TEST_HOME, 'docs');
mkdirSync(docs, { recursive: true });
const plan = join(docs, 'New Product.xml');
copyFileSync(SAMPLE, plan);

// Row 3 is "Prototype design" (uid 4), from Jan 1, 2001.
const NAME = '[aria-label="Name of task 3"]';

const focusedLabel = (shell) =>
  shell.execute(`const e = document.activeElement;
    if (!e || e === document.body) return null;
    return e.getAttribute('aria-label') || (e.labels && e.labels[0] ? e.labels[0].textContent : e.tagName);`);
const valueOf = (shell, selector) =>
  shell.execute('const e = document.querySelector(arguments[0]); return e ? e.value : null', [selector]);
const present = (shell, selector) => shell.execute('return document.querySelector(arguments[0]) !== null', [selector]);
const saveState = (shell) =>
  shell.execute("const e = document.querySelector('[data-testid=save-state]'); return e ? e.textContent : null");

/** The record of a task in the file on disk. */
function taskOnDisk(uid) {
  const xml = readFileSync(plan, 'utf8');
  return xml.split('<Task>').find((task) => task.includes(`<UID>${uid}</UID>`)) ?? '';
}

windowTest('task details from the keyboard, saved into the file, and Cancel', { args: [plan] }, async (shell) => {
  await until('the table', () => present(shell, NAME));
  await shell.click(NAME);
  await shell.press(KEYS.shift, KEYS.f2);
  await until('task details', () => present(shell, '[data-testid=task-details]'));
  shell.expectEqual(await focusedLabel(shell), 'Constraint', 'the first focus');
  shell.expectEqual(await shell.text('.vr-details-name'), 'Prototype design', 'the task');
  shell.expect((await shell.text('[data-testid=why-these-dates]')).length > 0, 'the dates are explained');

  // The task has no deadline, and its empty date field shows none: WebKit would fill its
  // parts with today's date. Inside the field's border, left of its calendar button, only
  // the field's background is drawn, once the dialog has settled where it opens.
  const deadlineColours = async () => {
    const inside = await shell.execute(`
      const label = [...document.querySelectorAll('[data-testid=task-details] label')]
        .find((l) => l.textContent.trim() === 'Deadline');
      const r = document.getElementById(label.htmlFor).getBoundingClientRect();
      const k = window.devicePixelRatio;
      return { x: (r.x + 4) * k, y: (r.y + 4) * k, width: (r.width - 36) * k, height: (r.height - 8) * k };`);
    const field = cropImage(decodePng(await shell.screenshot()), inside);
    shell.expect(field.width > 40 && field.height > 10, 'the deadline field is drawn');
    return colourCount(field);
  };
  await until('the empty deadline field drawn without a date', async () => (await deadlineColours()) === 1, 5000);

  // As late as possible, then Must start on: pinned to the task's own start.
  await shell.press(KEYS.down);
  await shell.press(KEYS.down);
  await until('the constraint date', async () => (await valueOf(shell, '[aria-label="Constraint date"]')) === '2001-01-01');

  await shell.click('[data-testid=task-details] textarea');
  await shell.press(...'Order parts');
  if (process.env.VENDRIX_SCREENSHOTS) {
    mkdirSync(process.env.VENDRIX_SCREENSHOTS, { recursive: true });
    writeFileSync(join(process.env.VENDRIX_SCREENSHOTS, 'task-details-window.png'), await shell.screenshot());
  }
  await shell.press(KEYS.escape);
  await until('the dialog to close', async () => !(await present(shell, '[data-testid=task-details]')));
  shell.expectEqual(await focusedLabel(shell), 'Name of task 3', 'the focus back on the cell');

  await shell.press(KEYS.ctrl, 's');
  await until('the save or its question', async () => {
    if ((await saveState(shell)) === 'Saved') return true;
    const overwrite = await shell.execute(
      `const b = [...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent.startsWith('Overwrite'));
       if (b) b.click(); return false;`,
    );
    return overwrite;
  });
  const task = taskOnDisk(4);
  shell.expect(task.includes('<Notes>Order parts</Notes>'), 'the notes in the file');
  shell.expect(task.includes('<ConstraintType>2</ConstraintType>'), 'must start on in the file');

  // Cancel takes back the milestone the dialog made, and the plan is as saved again.
  await shell.press(KEYS.shift, KEYS.f2);
  await until('task details', () => present(shell, '[data-testid=task-details]'));
  await shell.click('[data-testid=task-details] input[type=checkbox]');
  await until('the change', async () => (await saveState(shell)) === 'Unsaved changes');
  await shell.execute(
    `[...document.querySelectorAll('[data-testid=task-details] button')].find((b) => b.textContent === 'Cancel').click()`,
  );
  await until('the plan as saved', async () => (await saveState(shell)) === 'Saved');
  shell.expectEqual(await focusedLabel(shell), 'Name of task 3', 'the focus back after Cancel');
});
