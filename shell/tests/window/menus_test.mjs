// The menu bar and Settings in the real window, from the keyboard as a user drives them:
// Alt+E opens the Edit menu at its first entry, type-ahead finds "Select all tasks", Enter
// runs it and the focus goes back to the cell it came from; F10 and the arrows reach the
// View menu, whose switch turns the critical path off; and Settings turns autosave on,
// which the shell writes into its settings file.
//
// With VENDRIX_SCREENSHOTS=<folder> each step leaves a PNG there to look at.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { KEYS, sleep, until, windowTest } from './harness.mjs';

const SAMPLE = join(process.env.VENDRIX_SAMPLES_DIR ?? '', 'claur__ProjectLibre__New Product.xml');
const SETTINGS_FILE = join(process.env.XDG_CONFIG_HOME ?? '', 'com.vendrix.schedule', 'schedule.json');
const CELL = '[aria-label="Duration in days of task 3"]';

const shots = process.env.VENDRIX_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });
let shotNumber = 0;
async function shot(shell, name) {
  if (!shots) return;
  // The web view's snapshot under Xvfb lags behind the page.
  await sleep(1500);
  shotNumber += 1;
  writeFileSync(join(shots, `menus-${String(shotNumber).padStart(2, '0')}-${name}.png`), await shell.screenshot());
}


/** What holds the focus: a menu entry's label, else the element's accessible label or text. */
const focused = (shell) =>
  shell.execute(`const a = document.activeElement;
    if (!a || a === document.body) return '(body)';
    const l = a.querySelector('.vr-menu-label');
    return (l ? l.textContent : a.getAttribute('aria-label') || a.textContent || '').trim();`);
const openMenu = (shell) =>
  shell.execute("const m = document.querySelector('[role=menu]'); return m ? m.getAttribute('aria-label') : null");
const statusText = (shell) =>
  shell.execute("const s = document.querySelector('[data-testid=editor-status]'); return s ? s.textContent : ''");

windowTest('the Edit and View menus and Settings, driven from the keyboard', { args: [SAMPLE] }, async (shell) => {
  await shell.waitForContent('[data-testid=title-file]', (text) => text === 'claur__ProjectLibre__New Product.xml');
  await until('the table', async () => shell.execute('return !!document.querySelector(arguments[0])', [CELL]));
  await shell.click(CELL);
  shell.expectEqual(await focused(shell), 'Duration in days of task 3', 'the focus in the cell');

  // Alt+E: the Edit menu at its first enabled entry; "s" finds Select all tasks; Enter runs it.
  await shell.press(KEYS.alt, 'e');
  await until('the Edit menu', async () => (await openMenu(shell)) === 'Edit');
  shell.expectEqual(await focused(shell), 'Insert task', 'the first enabled entry');
  await shot(shell, 'edit-menu');
  await shell.press('s');
  shell.expectEqual(await focused(shell), 'Select all tasks', 'type-ahead');
  await shell.press(KEYS.enter);
  await until('the selection', async () => (await statusText(shell)).includes('43 tasks selected.'));
  shell.expectEqual(await openMenu(shell), null, 'the menu closed');
  shell.expectEqual(await focused(shell), 'Duration in days of task 3', 'the focus back in the cell');
  await shot(shell, 'all-selected');

  // F10, two steps right and Down: the View menu; Enter on its first switch turns the critical path off.
  await shell.press(KEYS.f10);
  shell.expectEqual(await focused(shell), 'File', 'F10 reaches the first menu');
  await shell.press(KEYS.right);
  await shell.press(KEYS.right);
  await shell.press(KEYS.down);
  await until('the View menu', async () => (await openMenu(shell)) === 'View');
  await shell.press(KEYS.down);
  shell.expectEqual(await focused(shell), 'Critical path', 'the first switch');
  const criticalChecked = () =>
    shell.execute(
      "return [...document.querySelectorAll('[role=menuitemcheckbox]')].find((e) => e.textContent.includes('Critical path')).getAttribute('aria-checked')",
    );
  shell.expectEqual(await criticalChecked(), 'true', 'the critical path shown at first');
  await shell.press(KEYS.enter);
  await until('the switch', async () => (await criticalChecked()) === 'false');
  await shot(shell, 'view-menu');
  await shell.press(KEYS.escape);
  shell.expectEqual(await openMenu(shell), null, 'Escape closes the menu');
  shell.expectEqual(await focused(shell), 'View', 'Escape leaves the focus on the menu button');
  await shell.press(KEYS.escape);
  shell.expectEqual(await focused(shell), 'Duration in days of task 3', 'a second Escape goes back to the cell');

  // Settings: the gear opens it; Tab reaches the autosave switch, Space turns it on, and the
  // shell keeps it in its settings file; Escape closes it and the focus returns to the gear.
  await shell.click('button[aria-label="Settings and about"]');
  await shell.waitForContent('[role=dialog] .vr-panel-title', (text) => text === 'Settings and about');
  const autosaveFocused = () =>
    shell.execute("return document.activeElement && document.activeElement.closest('section[aria-label=Saving]') !== null");
  for (let i = 0; i < 5 && !(await autosaveFocused()); i += 1) await shell.press(KEYS.tab);
  shell.expect(await autosaveFocused(), 'Tab reaches the autosave switch');
  await shell.press(' ');
  await until('autosave in the settings file', async () =>
    existsSync(SETTINGS_FILE) && JSON.parse(readFileSync(SETTINGS_FILE, 'utf8')).prefs.autosaveProjectXml === '1');
  await until('the switch to show it', async () =>
    shell.execute("return document.querySelector('section[aria-label=Saving] input').checked"));
  await shell.waitForContent('section[aria-label=Privacy]', (text) =>
    text.includes('Vendrix Schedule asks before a file is uploaded.'));
  await shot(shell, 'settings');
  await shell.press(KEYS.escape);
  await until('the dialog to close', async () => !(await shell.execute("return !!document.querySelector('[role=dialog]')")));
  shell.expectEqual(await focused(shell), 'Settings and about', 'the focus back on the gear');
});
