// Opens a folder of pages in WebKitGTK's own browser (MiniBrowser, shipped
// with the engine the program embeds), driven by WebKitWebDriver, so that a
// page figure taken in headless Chromium can be taken in WebKitGTK too. Each
// page is a fresh browser process. Needs an X display: run under xvfb-run.
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { Driver } from '../../shell/tests/window/harness.mjs';
import { serveFolder } from './schedulePage';

/** WebKitGTK's MiniBrowser, in the library folder of this machine's architecture. */
export function miniBrowserPath(): string {
  for (const entry of readdirSync('/usr/lib')) {
    const path = join('/usr/lib', entry, 'webkit2gtk-4.1', 'MiniBrowser');
    if (existsSync(path)) return path;
  }
  throw new Error("WebKitGTK's MiniBrowser is missing (Debian's libwebkit2gtk-4.1-0 ships it)");
}

export interface WebKitPage {
  /** The engine's version, as the session reports it. */
  version: string;
  /**
   * Runs `fn` in the page with `arg` (both must survive being sent as text,
   * as with playwright's page.evaluate) and answers what it resolves to.
   */
  evaluate<A, R>(fn: (arg: A) => R | Promise<R>, arg: A): Promise<R>;
  close(): Promise<void>;
}

// Long enough for a 100k-task file to open several times over.
const SCRIPT_TIMEOUT_MS = 600_000;

/** Serves `folder` over loopback HTTP and opens `path` there in a fresh MiniBrowser. */
export async function openWebKitPage(folder: string, path = '/index.html'): Promise<WebKitPage> {
  const server = await serveFolder(folder);
  const driver = await Driver.start();
  let session: string | undefined;
  const close = async () => {
    if (session) await driver.send('DELETE', `/session/${session}`).catch(() => {});
    driver.stop();
    await server.close();
  };
  try {
    const created = await driver.send('POST', '/session', {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary: miniBrowserPath(), args: ['--automation'] } },
      },
    });
    session = created.sessionId as string;
    const at = `/session/${session}`;
    await driver.send('POST', `${at}/timeouts`, { script: SCRIPT_TIMEOUT_MS });
    await driver.send('POST', `${at}/url`, { url: `${server.origin}${path}` });
    return {
      version: String(created.capabilities?.browserVersion ?? ''),
      async evaluate<A, R>(fn: (arg: A) => R | Promise<R>, arg: A): Promise<R> {
        const script = `const done = arguments[arguments.length - 1];
          Promise.resolve(arguments[0]).then(${fn.toString()}).then(
            (value) => done({ value }),
            (error) => done({ error: String((error && error.stack) || error) }));`;
        const answer = (await driver.send('POST', `${at}/execute/async`, { script, args: [arg] })) as {
          value?: R;
          error?: string;
        };
        if (answer.error !== undefined) throw new Error(`in WebKitGTK: ${answer.error}`);
        return answer.value as R;
      },
      close,
    };
  } catch (error) {
    await close();
    throw error;
  }
}
