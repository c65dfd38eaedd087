// Builds the bridge's test page (harness.ts, the parse worker and the core's
// module) into a temporary folder and opens it in headless Chromium through
// the page launcher (or, for benchmarks, in WebKitGTK: web/testing/webkitPage.ts).
// Real sample files and generated plans are reachable from the page by links
// to where they lie, never by copies.
import * as esbuild from 'esbuild';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { launchSchedulePage } from '../../testing/schedulePage';
export type { Harness } from './harness';

const here = dirname(fileURLToPath(import.meta.url));
const web = join(here, '..', '..');
export const SAMPLES_DIR =
  process.env.VENDRIX_SAMPLES_DIR ?? join(web, '..', '..', 'shared', 'samples', 'mspdi');

export interface HarnessPage {
  page: Page;
  close(): Promise<void>;
}

export interface HarnessOptions {
  /** Folders the page may fetch from, by the name it uses. */
  links?: Record<string, string>;
  /** The page's time zone (default the machine's). */
  timezoneId?: string;
}

// The core's module: web/gen, or the folder VENDRIX_CORE_GEN names (a build
// folder of one's own, so that a benchmark can load it without replacing the
// module everyone else loads).
const coreGen = process.env.VENDRIX_CORE_GEN || join(web, 'gen');

const coreModule: esbuild.Plugin = {
  name: 'core-module',
  setup(build) {
    build.onResolve({ filter: /\/gen\/schedule-core\.mjs$/ }, () => ({
      path: join(coreGen, 'schedule-core.mjs'),
    }));
  },
};

/** The built harness: a folder to serve, removed by `remove`. */
export interface HarnessFolder {
  dir: string;
  remove(): void;
}

export async function buildHarness(options: HarnessOptions = {}): Promise<HarnessFolder> {
  const dir = mkdtempSync(join(tmpdir(), 'vendrix-bridge-'));
  const define = { __CORE_WASM_URL__: '"/schedule-core.wasm"', __PARSE_WORKER_URL__: '"/parseWorker.js"' };
  const common = {
    bundle: true,
    format: 'esm' as const,
    target: 'es2022',
    define,
    logLevel: 'warning' as const,
    plugins: [coreModule],
  };
  await esbuild.build({
    ...common,
    entryPoints: [join(web, 'worker', 'parseWorker.ts')],
    outfile: join(dir, 'parseWorker.js'),
  });
  await esbuild.build({
    ...common,
    entryPoints: [join(here, 'harness.ts')],
    outfile: join(dir, 'harness.js'),
  });
  copyFileSync(join(coreGen, 'schedule-core.wasm'), join(dir, 'schedule-core.wasm'));
  writeFileSync(
    join(dir, 'index.html'),
    '<!doctype html><html><head><meta charset="utf-8"><script type="module" src="/harness.js"></script></head><body></body></html>',
  );
  for (const [name, target] of Object.entries({ samples: SAMPLES_DIR, ...options.links })) {
    mkdirSync(dirname(join(dir, name)), { recursive: true });
    symlinkSync(target, join(dir, name));
  }
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

/** Opens a built harness in a fresh headless Chromium; closing leaves the folder. */
export async function openBuiltHarness(
  folder: HarnessFolder,
  options: HarnessOptions = {},
): Promise<HarnessPage> {
  const app = await launchSchedulePage({
    distDir: folder.dir,
    ...(options.timezoneId ? { timezoneId: options.timezoneId } : {}),
  });
  await app.page.waitForFunction(() => 'harness' in window);
  return { page: app.page, close: () => app.close() };
}

/** Builds the harness and opens it in a fresh headless Chromium; closing removes both. */
export async function openHarness(options: HarnessOptions = {}): Promise<HarnessPage> {
  const folder = await buildHarness(options);
  const opened = await openBuiltHarness(folder, options);
  return {
    page: opened.page,
    close: async () => {
      await opened.close();
      folder.remove();
    },
  };
}
