// A launch that hands its file to a first program which ends before it answers
// (the first program was quitting) is not lost: the launch runs as the program
// itself once the name is free, and opens the file.
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { until, windowTest } from './harness.mjs';
import { buildVanishingPrimary } from './vanishing_primary.mjs';

const SAMPLE = join(
  process.env.VENDRIX_SAMPLES_DIR ?? '',
  'SyncfusionExamples__import-and-export-microsoft-project-xml-file-in-syncfusion-gantt__Gantt.xml',
);

const first = spawn(buildVanishingPrimary(process.env.VENDRIX_TEST_HOME), ['com.vendrix.schedule'], {
  stdio: ['ignore', 'pipe', 'inherit'],
});
const ended = new Promise((resolve) => first.on('exit', (code) => resolve(code)));
await new Promise((resolve, reject) => {
  first.stdout.on('data', (data) => String(data).includes('ready') && resolve());
  first.on('exit', () => reject(new Error('the stand-in first program ended before it owned the name')));
});

windowTest('a launch whose first program ends without answering opens its file itself', { args: [SAMPLE] },
  async (shell) => {
    shell.expectEqual(await ended, 0, 'the first program took the hand-over and ended');
    const row = '.vr-gk-row[data-id="3"] [data-column="rowNumber"]';
    await until('the table of the launch file', async () =>
      shell.execute('return !!document.querySelector(arguments[0])', [row]),
    );
    shell.expectEqual(
      await shell.execute("return document.querySelector('[data-testid=open-error]') === null"),
      true,
      'no open error',
    );
  },
);
