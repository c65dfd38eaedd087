// Builds x_input.c (drags and key presses through the X test extension) for
// one test run; answers the program's path.
import { execFileSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export function buildXInput(folder) {
  const program = join(folder, 'x_input');
  const source = join(dirname(fileURLToPath(import.meta.url)), 'x_input.c');
  execFileSync('sh', ['-c', `cc -o "${program}" "${source}" $(pkg-config --cflags --libs gtk+-3.0 xtst x11)`],
    { stdio: 'inherit' });
  return program;
}
