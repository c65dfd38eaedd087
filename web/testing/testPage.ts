// Builds a test page (one script of the test's, the parse worker and the
// core's module) into a temporary folder and opens it in headless Chromium
// with the stand-in shell of schedulePage.ts. Files the page reads are
// reached through links to where they lie, never copied.
import * as esbuild from 'esbuild';
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchSchedulePage, type SchedulePage, type StandInShell } from './schedulePage';

const web = join(dirname(fileURLToPath(import.meta.url)), '..');
// The core's module: web/gen, or the folder VENDRIX_CORE_GEN names.
const coreGen = process.env.VENDRIX_CORE_GEN || join(web, 'gen');

const coreModule: esbuild.Plugin = {
  name: 'core-module',
  setup(build) {
    build.onResolve({ filter: /\/gen\/schedule-core\.mjs$/ }, () => ({
      path: join(coreGen, 'schedule-core.mjs'),
    }));
  },
};

export interface TestPageOptions {
  /** The page's own script. */
  entry: string;
  /** A global the script sets once it is ready. */
  ready: string;
  /** Folders the page may fetch from, by the name it uses. */
  links?: Record<string, string>;
  shell?: StandInShell;
}

export async function openTestPage(options: TestPageOptions): Promise<SchedulePage> {
  const dir = mkdtempSync(join(tmpdir(), 'vendrix-page-'));
  try {
    const common: esbuild.BuildOptions = {
      bundle: true,
      format: 'esm',
      target: 'es2022',
      jsx: 'automatic',
      jsxImportSource: 'preact',
      define: { __CORE_WASM_URL__: '"/schedule-core.wasm"', __PARSE_WORKER_URL__: '"/parseWorker.js"' },
      logLevel: 'warning',
      plugins: [coreModule],
    };
    await esbuild.build({
      ...common,
      entryPoints: [join(web, 'worker', 'parseWorker.ts')],
      outfile: join(dir, 'parseWorker.js'),
    });
    await esbuild.build({ ...common, entryPoints: [options.entry], outfile: join(dir, 'page.js') });
    copyFileSync(join(coreGen, 'schedule-core.wasm'), join(dir, 'schedule-core.wasm'));
    // A script that imports styles gets them as page.css beside it.
    const styles = existsSync(join(dir, 'page.css'))
      ? '<link rel="stylesheet" href="/page.css"><style>html,body{margin:0;height:100%}#root{height:100vh}</style>'
      : '';
    writeFileSync(
      join(dir, 'index.html'),
      `<!doctype html><html lang="en-US"><head><meta charset="utf-8">${styles}` +
        '<script type="module" src="/page.js"></script></head><body><div id="root"></div></body></html>',
    );
    for (const [name, target] of Object.entries(options.links ?? {})) {
      mkdirSync(dirname(join(dir, name)), { recursive: true });
      symlinkSync(target, join(dir, name));
    }
  } catch (error) {
    rmSync(dir, { recursive: true, force: true });
    throw error;
  }
  const app = await launchSchedulePage({ distDir: dir, ...(options.shell ? { shell: options.shell } : {}) });
  await app.page.waitForFunction((name) => name in window, options.ready);
  return {
    ...app,
    close: async () => {
      await app.close();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
