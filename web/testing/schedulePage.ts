// Launches the built page (dist-schedule) in Debian's headless Chromium with a stand-in
// for the native shell, for the page's browser tests. The stand-in answers the page's
// `ipc://` requests from handlers in the test, records every command, and sends shell
// events into the page the way the shell does.
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { ANSWER_PART_HEADER } from '../platform/config';

const here = dirname(fileURLToPath(import.meta.url));
export const DIST_DIR = join(here, '..', '..', 'dist-schedule');

const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

const CONTENT_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
};

/** Serves a folder over loopback HTTP, as the shell serves its embedded assets. */
export async function serveFolder(root: string): Promise<{ origin: string; close(): Promise<void> }> {
  const server: Server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? '/', 'http://localhost').pathname);
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    if (!file.startsWith(root + sep) || !statSync(file, { throwIfNoEntry: false })?.isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

/** One command as it reached the stand-in shell. */
export interface ShellRequest {
  command: string;
  /** The JSON arguments, or null for a raw-byte request. */
  args: Record<string, unknown> | null;
  headers: Record<string, string>;
  body: Uint8Array;
}

/** Raw bytes as a command's answer (the page gets an ArrayBuffer). */
export class RawAnswer {
  constructor(
    readonly bytes: Uint8Array,
    readonly headers: Record<string, string> = {},
  ) {}
}

/** A handler that throws (an Error or a text) answers status 400 with that text. */
export type ShellHandler = (request: ShellRequest) => unknown;

/**
 * The shell as the page sees it: the commands a first screen needs answer like a fresh
 * install (settings kept in memory across reloads); tests add or replace handlers.
 */
export class StandInShell {
  readonly requests: ShellRequest[] = [];
  readonly settings = new Map<string, string>();
  private readonly handlers = new Map<string, ShellHandler>();

  constructor() {
    this.answer('app_version', '0.1.22')
      .answer('updater_available', false)
      .answer('take_pending_opens', [])
      .answer('take_pending_link', null)
      .answer('recent_list', [])
      .answer('get_active_org', null)
      .answer('set_document_dirty', null)
      .answer('plugin:window|is_maximized', false)
      .on('store_get', ({ args }) => this.settings.get(String(args?.key)) ?? null)
      .on('store_set', ({ args }) => {
        this.settings.set(String(args?.key), String(args?.value));
        return null;
      })
      // The cloud is out of reach in tests: web requests answer an empty success.
      .on(
        'plugin:http|fetch',
        () =>
          new RawAnswer(new Uint8Array(), {
            'x-http-response': encodeURIComponent(JSON.stringify({ status: 204, headers: [] })),
          }),
      );
  }

  on(command: string, handler: ShellHandler): this {
    this.handlers.set(command, handler);
    return this;
  }

  answer(command: string, value: unknown): this {
    return this.on(command, () => value);
  }

  commands(): string[] {
    return this.requests.map((request) => request.command);
  }

  /** Answers one request as the shell's `ipc` scheme handler would. */
  handle(request: ShellRequest): { status: number; headers: Record<string, string>; body: Uint8Array } {
    this.requests.push(request);
    const handler = this.handlers.get(request.command);
    const text = (status: number, message: string) => ({
      status,
      headers: { 'content-type': 'text/plain; charset=utf-8' },
      body: new TextEncoder().encode(message),
    });
    if (!handler) return text(400, `Command ${request.command} not found`);
    try {
      const value = handler(request);
      if (value instanceof RawAnswer) {
        return {
          status: 200,
          headers: { ...value.headers, 'content-type': 'application/octet-stream' },
          body: answerPart(value.bytes, request.headers[ANSWER_PART_HEADER]),
        };
      }
      return {
        status: 200,
        headers: { 'content-type': 'application/json' },
        body: new TextEncoder().encode(JSON.stringify(value ?? null)),
      };
    } catch (error) {
      return text(400, error instanceof Error ? error.message : String(error));
    }
  }
}

/** The slice of bytes one request of an answer fetched in parts gets, as the shell cuts it. */
function answerPart(bytes: Uint8Array, part: string | undefined): Uint8Array {
  if (part === undefined) return bytes;
  const [, index, count] = part.split(' ').map(Number) as [number, number, number];
  const each = Math.ceil(bytes.length / count);
  return bytes.subarray(Math.min(bytes.length, index * each), Math.min(bytes.length, (index + 1) * each));
}

// Runs in the page before its own scripts: requests to the `ipc` scheme go to the test's
// stand-in shell through a binding instead of the network. (Base64 is only this test
// binding's wire form; the real channel carries raw bytes.)
function routeIpcToBinding() {
  // The stand-in shell answers the page only: a worker's requests would reach the network.
  // The page reads what its answer worker would (the road it takes when that worker cannot
  // start); the worker's own road is tested in the real window.
  const PageWorker = window.Worker;
  window.Worker = class extends PageWorker {
    constructor(url: string | URL, options?: WorkerOptions) {
      if (String(url).includes('answerWorker')) throw new Error('no answer worker beside the stand-in shell');
      super(url, options);
    }
  };
  const original = window.fetch.bind(window);
  const toBase64 = (bytes: Uint8Array) => {
    let text = '';
    for (const byte of bytes) text += String.fromCharCode(byte);
    return btoa(text);
  };
  const fromBase64 = (text: string) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  window.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    if (!url.startsWith('ipc://')) return original(input, init);
    const request = new Request(url.replace(/^ipc:/, 'http:'), init);
    const body = new Uint8Array(await request.arrayBuffer());
    const headers: Record<string, string> = {};
    request.headers.forEach((value, name) => {
      headers[name] = value;
    });
    const binding = (
      window as unknown as { __vendrixTestShell: (u: string, h: unknown, b: string) => Promise<string> }
    ).__vendrixTestShell;
    const answer = JSON.parse(await binding(url, headers, toBase64(body))) as {
      status: number;
      headers: Record<string, string>;
      body: string;
    };
    return new Response(fromBase64(answer.body), { status: answer.status, headers: answer.headers });
  };
}

export interface SchedulePage {
  page: Page;
  context: BrowserContext;
  shell: StandInShell;
  origin: string;
  /** Sends a shell event into the page's main frame, as the shell does. */
  emit(event: string, payload?: unknown): Promise<void>;
  close(): Promise<void>;
}

export interface LaunchOptions {
  shell?: StandInShell;
  distDir?: string;
  /** Open index.html at once (default true). */
  open?: boolean;
  /** The page's locale (default en-US, as every test reads its texts). */
  locale?: string;
  /** The page's time zone (default the machine's). */
  timezoneId?: string;
}

export async function launchSchedulePage(options: LaunchOptions = {}): Promise<SchedulePage> {
  const distDir = options.distDir ?? DIST_DIR;
  if (!statSync(join(distDir, 'index.html'), { throwIfNoEntry: false })) {
    throw new Error(`${distDir}/index.html is missing: build the page with \`make web\``);
  }
  const shell = options.shell ?? new StandInShell();
  const server = await serveFolder(distDir);
  const profile = mkdtempSync(join(tmpdir(), 'vendrix-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
    locale: options.locale ?? 'en-US',
    ...(options.timezoneId ? { timezoneId: options.timezoneId } : {}),
  });
  try {
    await context.exposeBinding(
      '__vendrixTestShell',
      (_source, url: string, headers: Record<string, string>, body: string) => {
        const command = decodeURIComponent(new URL(url).pathname.slice(1));
        const bytes = new Uint8Array(Buffer.from(body, 'base64'));
        const isJson = (headers['content-type'] ?? '').startsWith('application/json');
        const args = isJson
          ? (JSON.parse(new TextDecoder().decode(bytes) || '{}') as Record<string, unknown>)
          : null;
        const answer = shell.handle({ command, args, headers, body: bytes });
        return JSON.stringify({ ...answer, body: Buffer.from(answer.body).toString('base64') });
      },
    );
    await context.addInitScript(routeIpcToBinding);
    const page = context.pages()[0] ?? (await context.newPage());
    if (options.open ?? true) await page.goto(`${server.origin}/index.html`);
    return {
      page,
      context,
      shell,
      origin: server.origin,
      emit: async (event, payload = null) => {
        await page.evaluate(
          ([name, value]) => {
            const entry = (window as unknown as { __vendrixShellEvent?: (n: string, p: unknown) => void })
              .__vendrixShellEvent;
            if (entry) entry(name as string, value);
          },
          [event, payload] as const,
        );
      },
      close: async () => {
        await context.close();
        await server.close();
        rmSync(profile, { recursive: true, force: true });
      },
    };
  } catch (error) {
    await context.close();
    await server.close();
    rmSync(profile, { recursive: true, force: true });
    throw error;
  }
}

/**
 * Goes to the home screen of a fresh page and hands a file over as a second launch does
 * (no recovery copy, Recent answering), resolving once the editor shows its first row.
 */
export async function openInEditor(app: SchedulePage, name: string, bytes: Uint8Array): Promise<void> {
  const { page, shell } = app;
  shell.answer('recovery_probe', null).answer('recent_add', null);
  await page.goto(`${app.origin}/index.html`);
  await page.getByTestId('home-screen').waitFor();
  shell.answer('read_schedule_file', new RawAnswer(bytes));
  await app.emit('schedule:open-file', { path: `/plans/${name}`, name, sizeBytes: bytes.length });
  await page.locator('.vr-gk-row').first().waitFor();
}
