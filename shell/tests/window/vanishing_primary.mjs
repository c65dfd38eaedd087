// Builds vanishing_primary.c (a stand-in for a first program that ends while a
// second launch hands it its files) for one test run; answers its path.
import { execFileSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export function buildVanishingPrimary(folder) {
  const program = join(folder, 'vanishing_primary');
  const source = join(dirname(fileURLToPath(import.meta.url)), 'vanishing_primary.c');
  execFileSync('sh', ['-c', `cc -o "${program}" "${source}" $(pkg-config --cflags --libs gio-2.0)`], {
    stdio: 'inherit',
  });
  return program;
}
