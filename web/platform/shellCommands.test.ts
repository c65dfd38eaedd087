// The names of the shell commands the page invokes, read off the page's own
// sources (web/platform and web/cloud), against the one list the page and
// the shell keep together (shell/commands.json; the shell's tests check its
// command table against the same list). A name the page calls that the list
// does not give the page, or a name listed for the page that it never calls,
// fails here.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

interface CommandList {
  both: string[];
  shellOnly: Record<string, string>;
  pageOnly: Record<string, string>;
}

const web = join(__dirname, '..');
const list = JSON.parse(readFileSync(join(web, '../shell/commands.json'), 'utf8')) as CommandList;

function sourcesOf(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true, recursive: true })
    .filter((entry) => entry.isFile() && /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name))
    .map((entry) => join(entry.parentPath, entry.name))
    .filter((path) => !path.includes('/testing/'));
}

/**
 * Every command named in a text: invoked by literal name (or written raw
 * through writeRaw), built by windowCommand, or a plug-in constant.
 */
function commandsNamedIn(text: string): string[] {
  const names: string[] = [];
  for (const match of text.matchAll(/\b(?:invoke(?:Bytes)?(?:<[^>()]*>)?|writeRaw)\(\s*'([^']+)'/g))
    names.push(match[1]!);
  for (const match of text.matchAll(/\bwindowCommand\('([^']+)'\)/g))
    names.push(`plugin:window|${match[1]!}`);
  for (const match of text.matchAll(/'(plugin:[a-z-]+\|[a-z_]+)'/g)) names.push(match[1]!);
  return names;
}

const pageNames = new Set(
  ['platform', 'cloud'].flatMap((area) =>
    sourcesOf(join(web, area)).flatMap((path) => commandsNamedIn(readFileSync(path, 'utf8'))),
  ),
);
const listedForPage = new Set([...list.both, ...Object.keys(list.pageOnly)]);

describe('the shell commands the page names', () => {
  it('reads names however the page writes them', () => {
    const text = [
      "bridge.invoke<string | null>('store_get', { key })",
      "bridge.invokeBytes('write_schedule_bytes', bytes)",
      "writeRaw('recovery_write_bytes', file, bytes)",
      "run(windowCommand('minimize'))",
      "export const OPEN_URL_COMMAND = 'plugin:opener|open_url';",
      'bridge.invoke(command, args)',
    ].join('\n');
    expect(commandsNamedIn(text)).toEqual([
      'store_get',
      'write_schedule_bytes',
      'recovery_write_bytes',
      'plugin:window|minimize',
      'plugin:opener|open_url',
    ]);
  });

  it('are all listed for the page', () => {
    expect([...pageNames].filter((name) => !listedForPage.has(name)).sort()).toEqual([]);
  });

  it('cover every name listed for the page', () => {
    expect([...listedForPage].filter((name) => !pageNames.has(name)).sort()).toEqual([]);
  });

  it('leave the commands that serve only the shell to it, show_main_window among them', () => {
    expect(Object.keys(list.shellOnly)).toContain('show_main_window');
    expect(
      Object.keys(list.shellOnly).filter((name) => pageNames.has(name) || list.both.includes(name)),
    ).toEqual([]);
  });
});
