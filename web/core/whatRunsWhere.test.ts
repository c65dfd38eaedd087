// The README says which of the core's functions the page can call: those the
// files of core/wasm export. As the bridge grows, each such file must be named
// there, and the README names none that is gone.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

function section(text: string, heading: string): string {
  const start = text.indexOf(`\n## ${heading}\n`);
  if (start < 0) throw new Error(`README.md has no section "${heading}"`);
  const end = text.indexOf('\n## ', start + 1);
  return text.slice(start, end < 0 ? undefined : end);
}

describe('the README on what runs where', () => {
  const words = section(readFileSync(join(root, 'README.md'), 'utf8'), 'What runs where');
  const folder = join(root, 'core', 'wasm');
  const exporting = readdirSync(folder).filter(
    (name) =>
      name.endsWith('.cpp') && readFileSync(join(folder, name), 'utf8').includes('EMSCRIPTEN_KEEPALIVE'),
  );

  it('names every file of core/wasm that exports to the page', () => {
    expect(exporting.length).toBeGreaterThan(0);
    expect(exporting.filter((name) => !words.includes(`core/wasm/${name}`))).toEqual([]);
  });

  it('names no export file that is not there', () => {
    const named = [...words.matchAll(/core\/wasm\/([\w-]+\.cpp)/g)].map((m) => m[1]);
    expect(named.filter((name) => !exporting.includes(name!))).toEqual([]);
  });
});
