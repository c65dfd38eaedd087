// Bundles the page into ../dist-schedule: index.html, the main module, the parse
// worker, the answer reader's worker, the style sheet and the core's WebAssembly module. Names carry a
// content hash so a new build never serves a stale cached file.
import * as esbuild from 'esbuild';
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, rmSync, writeFileSync, existsSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { connectSources, isDevBuild } from './buildSettings.mjs';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
// A development build (VENDRIX_DEV_BUILD=1) points the page's service origins at the local
// stand-in and goes to its own folder, so a release page is never overwritten by one.
const devBuild = isDevBuild(process.env);
const out = join(here, '..', devBuild ? 'dist-schedule-dev' : 'dist-schedule');
const assets = join(out, 'assets');

function hashed(name, bytes) {
  const hash = createHash('sha256').update(bytes).digest('base64url').slice(0, 8);
  const dot = name.lastIndexOf('.');
  return `${name.slice(0, dot)}-${hash}${name.slice(dot)}`;
}

rmSync(out, { recursive: true, force: true });
mkdirSync(assets, { recursive: true });

const written = {};
function emit(name, bytes) {
  const file = hashed(name, bytes);
  writeFileSync(join(assets, file), bytes);
  written[name] = `/assets/${file}`;
  return written[name];
}

// The Inter typeface travels with the page (it fetches nothing from the network): the
// package's variable font, upright only, one file per script, each loaded only when
// text of its script shows. The family is named plain "Inter", as the theme asks for it.
function interFontFaces() {
  const folder = join(here, 'node_modules', '@fontsource-variable', 'inter');
  const faces = readFileSync(join(folder, 'wght.css'), 'utf8');
  const rewritten = faces
    .replace(/font-family:\s*'Inter Variable'/g, "font-family: 'Inter'")
    // Every engine we run in reads a variable font from a plain woff2 hint.
    .replace(/format\('woff2-variations'\)/g, "format('woff2')")
    .replace(
      /url\(\.\/files\/([\w.-]+\.woff2)\)/g,
      (_, file) => `url(${emit(file, readFileSync(join(folder, 'files', file)))})`,
    );
  if (/url\(\.\//.test(rewritten)) throw new Error('an Inter font file was left unembedded');
  return rewritten;
}

const wasmPath = join(here, 'gen', 'schedule-core.wasm');
if (!existsSync(wasmPath))
  throw new Error('web/gen/schedule-core.wasm is missing: build the core with `make wasm`');
const wasmUrl = emit('schedule-core.wasm', readFileSync(wasmPath));

const common = {
  bundle: true,
  format: 'esm',
  target: 'es2022',
  minify: true,
  sourcemap: false,
  write: false,
  jsx: 'automatic',
  jsxImportSource: 'preact',
  define: { __CORE_WASM_URL__: JSON.stringify(wasmUrl), __VENDRIX_DEV_BUILD__: JSON.stringify(devBuild) },
  logLevel: 'warning',
};

const entries = [
  { name: 'parseWorker.js', entry: 'worker/parseWorker.ts', optional: true },
  { name: 'answerWorker.js', entry: 'platform/answerWorker.ts' },
  { name: 'index.js', entry: 'app/main.tsx' },
];
let css = '';
for (const { name, entry, optional } of entries) {
  const path = join(here, entry);
  if (optional && !existsSync(path)) continue;
  const define = {
    ...common.define,
    __PARSE_WORKER_URL__: JSON.stringify(written['parseWorker.js'] ?? ''),
    __ANSWER_WORKER_URL__: JSON.stringify(written['answerWorker.js'] ?? ''),
  };
  const result = await esbuild.build({ ...common, define, entryPoints: [path], outdir: assets });
  for (const file of result.outputFiles) {
    if (file.path.endsWith('.css')) css += file.text;
    else emit(name, file.contents);
  }
}
for (const f of readdirSync(join(here, 'app'))
  .filter((f) => f.endsWith('.css'))
  .sort()) {
  css += readFileSync(join(here, 'app', f), 'utf8');
}
const styles = await esbuild.build({
  ...common,
  entryPoints: [join(here, 'app', 'styles', 'index.css')],
  outdir: assets,
});
const cssUrl = emit('index.css', Buffer.from(interFontFaces() + styles.outputFiles[0].text + css));

// connect-src names the shell's IPC origin and the cloud API origin from the page's
// settings; the loopback development origins only in a development build.
const settings = JSON.parse(readFileSync(join(here, 'platform', 'settings.json'), 'utf8'));
const sources = connectSources(settings, devBuild);

const html = readFileSync(join(here, 'index.html'), 'utf8')
  .replace('%MAIN_SCRIPT%', written['index.js'])
  .replace('%STYLE_SHEET%', cssUrl)
  .replace('%CONNECT_SOURCES%', sources.join(' '));
if (/%[A-Z_]+%/.test(html)) throw new Error('index.html still holds a placeholder after the build');
writeFileSync(join(out, 'index.html'), html);
