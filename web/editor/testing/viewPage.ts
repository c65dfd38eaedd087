// Builds the view harness (viewHarness.tsx, its styles and the core's module)
// into a temporary folder and opens it in headless Chromium. Sample files and
// generated plans are reached through links to where they lie.
import * as esbuild from 'esbuild';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { chromium } from 'playwright-core';
import { launchSchedulePage, serveFolder } from '../../testing/schedulePage';
import { SAMPLES_DIR } from '../../core/testing/harnessPage';
export type { ViewHarness, MountOptions } from './viewHarness';

const here = dirname(fileURLToPath(import.meta.url));
const web = join(here, '..', '..');
const coreGen = process.env.VENDRIX_CORE_GEN || join(web, 'gen');

export interface ViewPage {
  page: Page;
  close(): Promise<void>;
}

export interface ViewPageOptions {
  links?: Record<string, string>;
  width?: number;
  height?: number;
  /**
   * Frames as fast as the page can draw them, not at the display's rate, so
   * that animation-frame gaps measure the work of a frame (benchmarks).
   */
  unthrottled?: boolean;
  /** A script the page runs before its own (a test's watch on what the boot does). */
  initScript?: string;
}

export async function openViewPage(options: ViewPageOptions = {}): Promise<ViewPage> {
  const dir = mkdtempSync(join(tmpdir(), 'vendrix-views-'));
  await esbuild.build({
    entryPoints: [join(here, 'viewHarness.tsx')],
    outdir: dir,
    bundle: true,
    format: 'esm',
    target: 'es2022',
    jsx: 'automatic',
    jsxImportSource: 'preact',
    define: { __CORE_WASM_URL__: '"/schedule-core.wasm"' },
    logLevel: 'warning',
    plugins: [
      {
        name: 'core-module',
        setup(build) {
          build.onResolve({ filter: /\/gen\/schedule-core\.mjs$/ }, () => ({
            path: join(coreGen, 'schedule-core.mjs'),
          }));
        },
      },
    ],
  });
  copyFileSync(join(coreGen, 'schedule-core.wasm'), join(dir, 'schedule-core.wasm'));
  writeFileSync(
    join(dir, 'index.html'),
    '<!doctype html><html lang="en-US"><head><meta charset="utf-8"><link rel="stylesheet" href="/viewHarness.css">' +
      '<style>html,body{margin:0;height:100%;overflow:hidden}#root{width:100vw;height:100vh}</style>' +
      '<script type="module" src="/viewHarness.js"></script></head><body><div id="root"></div></body></html>',
  );
  for (const [name, target] of Object.entries({ samples: SAMPLES_DIR, ...options.links })) {
    mkdirSync(dirname(join(dir, name)), { recursive: true });
    symlinkSync(target, join(dir, name));
  }
  const app = options.unthrottled
    ? await launchUnthrottled(dir)
    : await launchSchedulePage({ distDir: dir, open: false });
  await app.page.setViewportSize({ width: options.width ?? 1400, height: options.height ?? 900 });
  if (options.initScript) await app.page.addInitScript(options.initScript);
  await app.page.goto(`${app.origin}/index.html`);
  await app.page.waitForFunction(() => 'viewHarness' in window);
  return {
    page: app.page,
    close: async () => {
      await app.close();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

async function launchUnthrottled(
  dir: string,
): Promise<{ page: Page; origin: string; close(): Promise<void> }> {
  const server = await serveFolder(dir);
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--no-first-run',
      '--disable-frame-rate-limit',
      '--disable-gpu-vsync',
    ],
  });
  const page = await browser.newPage();
  return {
    page,
    origin: server.origin,
    close: async () => {
      await browser.close();
      await server.close();
    },
  };
}
