// A large file's bytes cross from the shell on the answer worker (web/platform/
// answerReader.ts): a file of a few megabytes named on the command line opens
// through it, the worker's requests meet the same grant gate as the page's
// own, and a worker of another origin in the same window gets nothing.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { windowTest } from './harness.mjs';

const home = process.env.VENDRIX_TEST_HOME;
const docs = join(home, 'docs');
mkdirSync(docs, { recursive: true });

// Well above the size the page hands to the worker (1 MiB), and more than one
// part of an answer (8 MiB): each task carries a long note.
const TASKS = 9000;
const note = 'A note long enough to make the file large. '.repeat(22);
const tasks = Array.from({ length: TASKS }, (_, i) => {
  const day = String(1 + (i % 28)).padStart(2, '0');
  return `<Task><UID>${i + 1}</UID><ID>${i + 1}</ID><Name>Bulk task ${i + 1}</Name>` +
    `<Start>2025-03-${day}T08:00:00</Start><Finish>2025-03-${day}T17:00:00</Finish>` +
    `<Duration>PT8H0M0S</Duration><Notes>${note}</Notes></Task>`;
}).join('\n');
const big = join(docs, 'large plan.xml');
writeFileSync(big, '<?xml version="1.0" encoding="UTF-8"?>\n<Project xmlns="http://schemas.microsoft.com/project">' +
  `<Name>Large plan</Name><Tasks>\n${tasks}\n</Tasks></Project>\n`);
const bigBytes = readFileSync(big);
const other = join(docs, 'never opened.xml');
writeFileSync(other, '<Project/>');

// Runs one request on a worker started from `source` (the answer worker's
// module, or a classic script of the test's own) and answers its reply in a
// form WebDriver carries.
const ASK_WORKER = `
  const [source, type, request, done] = arguments;
  const worker = new Worker(source, { type });
  worker.onmessage = ({ data }) => {
    worker.terminate();
    const value = data.value instanceof ArrayBuffer ? new Uint8Array(data.value) : null;
    done({ ...data, value: value ? { size: value.length, head: Array.from(value.subarray(0, 64)) } : data.value });
  };
  worker.onerror = (event) => done({ error: String(event.message) });
  worker.postMessage(request);`;

windowTest('a large file crosses on the answer worker, behind the same checks', { args: [big] }, async (shell) => {
  shell.expect(bigBytes.length > 8 * 1024 * 1024, `the file is ${bigBytes.length} bytes`);
  // The file named on the command line opens: its rows are in the table.
  await shell.waitForContent('body', (text) => text.includes('Bulk task 1'), 60000);

  // The worker's own script, as the page's bundle names it.
  const address = await shell.executeAsync(`
    const done = arguments[0];
    const script = document.querySelector('script[type=module][src]').src;
    fetch(script).then((r) => r.text()).then((text) => {
      const found = text.match(/\\/assets\\/answerWorker-[\\w-]+\\.js/);
      done(found ? new URL(found[0], location.href).href : null);
    });`);
  shell.expect(address !== null, 'the page names its answer worker');

  const ask = (path) => ({ id: 1, command: 'read_schedule_file', args: { path }, options: { expectedBytes: bigBytes.length } });
  const read = await shell.executeAsync(ASK_WORKER, [address, 'module', ask(big)]);
  shell.expectEqual([read.ok, read.value.size, read.value.head], [true, bigBytes.length, [...bigBytes.subarray(0, 64)]],
    'the granted file read by the worker');
  const refused = await shell.executeAsync(ASK_WORKER, [address, 'module', ask(other)]);
  shell.expectEqual([refused.ok, refused.refusal], [false, 'That file was not opened through the app.'],
    'a file the shell never saw');

  // A worker of another origin (a data: script has none of its own) in the same
  // window: the shell runs nothing it asks for. The same script as a worker of
  // the page's origin (a blob: script keeps its maker's) shows the ask is sound.
  await shell.leaveApplication();
  const store = (value) => `
    onmessage = async () => {
      try {
        const response = await fetch('ipc://localhost/store_set', { method: 'POST',
          headers: { 'content-type': 'application/json' }, body: JSON.stringify({ key: 'probe', value: '${value}' }) });
        postMessage({ ok: response.status === 200, status: response.status });
      } catch (error) {
        postMessage({ ok: false, failed: String(error) });
      }
    };`;
  const ours = await shell.executeAsync(
    `arguments[0] = URL.createObjectURL(new Blob([arguments[0]], { type: 'text/javascript' }));\n${ASK_WORKER}`,
    [store('ours'), 'classic', {}]);
  shell.expectEqual([ours.ok, (await shell.invoke('store_get', { key: 'probe' })).json], [true, 'ours'],
    'a worker of the page\'s origin');
  const stranger = await shell.executeAsync(ASK_WORKER, [`data:text/javascript,${encodeURIComponent(store('foreign'))}`, 'classic', {}]);
  shell.expectEqual([stranger.ok, (await shell.invoke('store_get', { key: 'probe' })).json], [false, 'ours'],
    'a worker of another origin');
});
