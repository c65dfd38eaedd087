// Start-up without a Secret Service: the program says so once on standard
// error, in its own words, and goes on to open its window.
import { spawn } from 'node:child_process';

const binary = process.argv[2];
const LINE = '[vendrix-schedule] secure store unavailable: Could not open the Secret Service: ';

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// A session bus address that leads nowhere: no Secret Service can answer.
const program = spawn(binary, [], {
  env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/vendrix-test-bus' },
  stdio: ['ignore', 'ignore', 'pipe'],
});
let stderr = '';
program.stderr.on('data', (chunk) => (stderr += chunk));
let ended = null;
program.on('exit', (code, signal) => (ended = code ?? signal));

let failure = null;
for (let i = 0; i < 100 && !stderr.includes(LINE); i++) await sleep(100);
await sleep(2000);
const lines = stderr.split('\n').filter((line) => line.startsWith('[vendrix-schedule] secure store unavailable'));
if (lines.length !== 1 || !lines[0].startsWith(LINE)) failure = `standard error: ${JSON.stringify(stderr)}`;
else if (ended !== null) failure = `the program ended (${ended}) instead of going on`;
program.kill('SIGTERM');

if (failure) {
  console.error(`not ok - start-up without a Secret Service\n${failure}`);
  process.exit(1);
}
console.log('ok - start-up without a Secret Service goes on after one line on standard error');
process.exit(0);
