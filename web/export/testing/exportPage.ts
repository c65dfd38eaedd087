// Builds the export dialog's harness (exportHarness.tsx, the application's
// stylesheet and the core's module) into a temporary folder and opens it in
// headless Chromium. Sample files are reached through a link to where they lie.
import * as esbuild from 'esbuild';
import { copyFileSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { launchSchedulePage } from '../../testing/schedulePage';
import { SAMPLES_DIR } from '../../core/testing/harnessPage';

const here = dirname(fileURLToPath(import.meta.url));
const web = join(here, '..', '..');
const coreGen = process.env.VENDRIX_CORE_GEN || join(web, 'gen');

export interface ExportPage {
  page: Page;
  close(): Promise<void>;
}

export async function openExportPage(size = { width: 1100, height: 800 }): Promise<ExportPage> {
  const dir = mkdtempSync(join(tmpdir(), 'vendrix-export-'));
  await esbuild.build({
    entryPoints: [join(here, 'exportHarness.tsx')],
    outdir: dir,
    bundle: true,
    format: 'esm',
    target: 'es2022',
    jsx: 'automatic',
    jsxImportSource: 'preact',
    define: { __CORE_WASM_URL__: '"/schedule-core.wasm"' },
    loader: { '.woff2': 'file' },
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
    '<!doctype html><html lang="en-US"><head><meta charset="utf-8"><link rel="stylesheet" href="/exportHarness.css">' +
      '<style>html,body{margin:0;height:100%}#root{height:100vh}</style>' +
      '<script type="module" src="/exportHarness.js"></script></head><body><div id="root"></div></body></html>',
  );
  symlinkSync(SAMPLES_DIR, join(dir, 'samples'));
  const app = await launchSchedulePage({ distDir: dir, open: false });
  await app.page.setViewportSize(size);
  await app.page.goto(`${app.origin}/index.html`);
  await app.page.waitForFunction(() => 'exportHarness' in window);
  return {
    page: app.page,
    close: async () => {
      await app.close();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
