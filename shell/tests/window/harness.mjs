// The window-test harness: drives the real program (window `main`, its web
// view, the embedded page and the command channel) through WebKitWebDriver,
// Debian's webkit2gtk-driver, over plain HTTP with node's own fetch.
//
// Adding a test
// -------------
// Write shell/tests/window/NAME_test.mjs beside this file. CMake makes every
// *_test.mjs one ctest test "window.NAME" with the label "window", in the test
// build only (cmake -DVENDRIX_TEST_BUILD=ON, which alone lets automation in):
//
//   import { windowTest } from './harness.mjs';
//
//   windowTest('what the window does', async (shell) => {
//     const text = await shell.waitForContent('[data-testid=home-status]', (t) => t.startsWith('Vendrix Schedule '));
//     const answer = await shell.invoke('app_version');   // the page's own fetch of ipc://localhost/...
//     shell.expectEqual(answer.json, '0.1.22', 'app_version');
//   });
//
// A test fails by throwing. Options (second argument, before the function):
// { args: [...] } adds program arguments after "--automation", which the
// harness passes first (the test build allows automation only then). `make test-build && make test-window` runs them all; one alone:
//   ctest --test-dir build-test -L window -R NAME --output-on-failure
// The runner (./run) gives each test a private X server, session bus and
// XDG folders, and passes the program's path as the script's first argument.
//
// What a session offers: execute / executeAsync (a script in the page's main
// frame), find / text / waitForText (elements by CSS selector), press (keys as
// the keyboard gives them, KEYS names the special ones) and click, invoke (a
// command sent by the page exactly as its bridge does), screenshot (PNG
// bytes), decodePng / colourCount, url, and the program's own process handle
// for a second launch: launch(args, { cwd }) runs the program again in the
// same session bus and resolves with its exit code; recordEvents() and
// waitForEvents(count) watch the events the shell sends to the page.
//
// Driver alone (WebKitWebDriver and its HTTP requests) drives any WebKitGTK
// browser: web/testing/webkitPage.ts runs the page benchmarks' harness in
// WebKitGTK's MiniBrowser with it (typed in harness.d.mts).

import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { resolve as resolvePath } from 'node:path';
import { inflateSync } from 'node:zlib';

const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

export function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Polls check until it answers something truthy, which it returns.
export async function until(what, check, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check().catch(() => null);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// WebDriver's values of the keys that type no character.
export const KEYS = {
  tab: '\uE004',
  enter: '\uE007',
  shift: '\uE008',
  ctrl: '\uE009',
  alt: '\uE00A',
  escape: '\uE00C',
  right: '\uE014',
  down: '\uE015',
  f2: '\uE032',
  f10: '\uE03A',
};

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export class Driver {
  constructor(port, process) {
    this.port = port;
    this.process = process;
  }

  static async start() {
    const port = await freePort();
    const child = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: ['ignore', 'inherit', 'inherit'] });
    const driver = new Driver(port, child);
    const deadline = Date.now() + 20000;
    for (;;) {
      try {
        const status = await driver.send('GET', '/status');
        if (status.ready !== false) return driver;
      } catch {
        // not listening yet
      }
      if (Date.now() > deadline) throw new Error('WebKitWebDriver did not start');
      await sleep(100);
    }
  }

  async send(method, path, body) {
    const response = await fetch(`http://127.0.0.1:${this.port}${path}`, {
      method,
      headers: body === undefined ? {} : { 'content-type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = await response.json();
    const value = reply.value;
    if (value && typeof value === 'object' && value.error) {
      throw new Error(`WebDriver ${method} ${path}: ${value.error}: ${value.message}`);
    }
    return value;
  }

  stop() {
    this.process.kill('SIGTERM');
  }
}

export class ShellSession {
  constructor(driver, id, binary) {
    this.driver = driver;
    this.id = id;
    this.binary = binary;
  }

  send(method, path, body) {
    return this.driver.send(method, `/session/${this.id}${path}`, body);
  }

  execute(script, args = []) {
    return this.send('POST', '/execute/sync', { script, args });
  }

  // The script's last argument is the callback that ends it.
  executeAsync(script, args = []) {
    return this.send('POST', '/execute/async', { script, args });
  }

  url() {
    return this.send('GET', '/url');
  }

  async find(selector) {
    const element = await this.send('POST', '/element', { using: 'css selector', value: selector });
    return element[ELEMENT_KEY];
  }

  async text(selector) {
    const element = await this.find(selector);
    return this.send('GET', `/element/${element}/text`);
  }

  // Polls until the element exists and its text satisfies accept.
  async waitForText(selector, accept, timeoutMs = 20000) {
    const deadline = Date.now() + timeoutMs;
    let last = '(no element)';
    for (;;) {
      try {
        last = await this.text(selector);
        if (accept(last)) return last;
      } catch {
        // not rendered yet
      }
      if (Date.now() > deadline) throw new Error(`${selector}: still "${last}" after ${timeoutMs} ms`);
      await sleep(100);
    }
  }

  // Sends a command from the page exactly as its bridge does. Answers
  // { status, contentType, json | text | bytes } (bytes as a number array).
  invoke(name, args = {}, { raw, headers = {} } = {}) {
    return this.executeAsync(
      `const [name, args, raw, extra, done] = arguments;
       const init = raw
         ? { method: 'POST', headers: { 'content-type': 'application/octet-stream', ...extra }, body: new Uint8Array(raw) }
         : { method: 'POST', headers: { 'content-type': 'application/json', ...extra }, body: JSON.stringify(args) };
       fetch('ipc://localhost/' + encodeURIComponent(name), init)
         .then(async (response) => {
           const contentType = response.headers.get('content-type') || '';
           const answer = { status: response.status, contentType };
           if (contentType.startsWith('application/json')) answer.json = await response.json();
           else if (contentType.startsWith('application/octet-stream')) answer.bytes = Array.from(new Uint8Array(await response.arrayBuffer()));
           else answer.text = await response.text();
           done(answer);
         })
         .catch((error) => done({ status: 0, error: String(error) }));`,
      [name, args, raw ?? null, headers],
    );
  }

  // From now on, every event the shell sends to the page is also kept for
  // waitForEvents (a later call starts the record anew); the page's own
  // handler still gets each event.
  recordEvents() {
    return this.execute(`window.__recordedShellEvents = [];
      if (!window.__recordingShellEvents) {
        window.__recordingShellEvents = true;
        const previous = window.__vendrixShellEvent;
        window.__vendrixShellEvent = (name, payload) => {
          window.__recordedShellEvents.push([name, payload]);
          if (previous) previous(name, payload);
        };
      }`);
  }

  // The recorded events as [name, payload] pairs, once there are at least count.
  async waitForEvents(count, timeoutMs = 10000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const events = await this.execute('return window.__recordedShellEvents || []');
      if (events.length >= count) return events;
      if (Date.now() > deadline) throw new Error(`${events.length} of ${count} events: ${JSON.stringify(events)}`);
      await sleep(100);
    }
  }

  // Polls until the element exists and its text content (as the document holds
  // it, which the driver's visible-text rule does not read inside the status
  // bar's clipped line) satisfies accept.
  async waitForContent(selector, accept, timeoutMs = 20000) {
    const deadline = Date.now() + timeoutMs;
    let last = '(no element)';
    for (;;) {
      const text = await this.execute('const e = document.querySelector(arguments[0]); return e ? e.textContent : null',
        [selector]).catch(() => null);
      if (text !== null) {
        last = text;
        if (accept(text)) return text;
      }
      if (Date.now() > deadline) throw new Error(`${selector}: still "${last}" after ${timeoutMs} ms`);
      await sleep(100);
    }
  }

  // Waits until the program has ended (its window gone, the driver no longer
  // answering for it).
  async waitForExit(timeoutMs = 10000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      try {
        await this.url();
      } catch {
        return;
      }
      if (Date.now() > deadline) throw new Error('the program is still running');
      await sleep(100);
    }
  }

  // Leaves the application for a document of the same origin that runs none of
  // it (the page's own style sheet), so that only the test answers the shell's
  // events; the command channel stays open to it. Answers the new address.
  async leaveApplication() {
    const address = await this.execute("return document.querySelector('link[rel=stylesheet]').href");
    await this.execute('location.replace(arguments[0])', [address]);
    for (let tries = 0; tries < 100 && (await this.url()) !== address; tries++) await sleep(50);
    if ((await this.url()) !== address) throw new Error(`the window did not go to ${address}`);
    return address;
  }

  // Painting without compositing (the program's choice where GL is software
  // only, as under Xvfb), WebKit takes the picture after the next painted
  // update, which a page at rest never makes: a second of repaints of one
  // transparent pixel, which leave the picture as it was, gives it one.
  async screenshot() {
    await this.execute(`
      const pixel = document.createElement('div');
      pixel.setAttribute('aria-hidden', 'true');
      pixel.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;background:transparent;';
      document.documentElement.append(pixel);
      const until = performance.now() + 1000;
      const pulse = () => {
        if (performance.now() > until) return pixel.remove();
        pixel.style.color = pixel.style.color === 'red' ? 'blue' : 'red';
        requestAnimationFrame(pulse);
      };
      requestAnimationFrame(pulse);`);
    return Buffer.from(await this.send('GET', '/screenshot'), 'base64');
  }

  // A chord as the keyboard gives it, to whatever holds the focus.
  async press(...chord) {
    const down = chord.map((value) => ({ type: 'keyDown', value }));
    const up = [...chord].reverse().map((value) => ({ type: 'keyUp', value }));
    await this.send('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: [...down, ...up] }] });
    await this.send('DELETE', '/actions');
  }

  async click(selector) {
    const element = await this.find(selector);
    await this.send('POST', `/element/${element}/click`, {});
  }

  // Runs the program again (a second launch) in the same session bus, from
  // the folder cwd; resolves with its exit code.
  launch(args = [], { cwd, timeoutMs = 20000 } = {}) {
    return new Promise((resolve, reject) => {
      const child = spawn(this.binary, args, { cwd, stdio: ['ignore', 'inherit', 'inherit'] });
      const timer = setTimeout(() => {
        child.kill('SIGKILL');
        reject(new Error(`second launch ${args.join(' ')} did not end within ${timeoutMs} ms`));
      }, timeoutMs);
      child.on('error', (error) => {
        clearTimeout(timer);
        reject(error);
      });
      child.on('exit', (code, signal) => {
        clearTimeout(timer);
        resolve(code ?? signal);
      });
    });
  }

  expectEqual(actual, expected, what) {
    if (JSON.stringify(actual) !== JSON.stringify(expected)) {
      throw new Error(`${what}: expected ${JSON.stringify(expected)}, got ${JSON.stringify(actual)}`);
    }
  }

  expect(condition, what) {
    if (!condition) throw new Error(what);
  }
}

// Decodes an 8-bit, non-interlaced RGB or RGBA PNG (what WebDriver answers).
export function decodePng(png) {
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (!png.subarray(0, 8).equals(signature)) throw new Error('not a PNG');
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  for (let at = 8; at < png.length; ) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, colourType, , , interlace] = body.subarray(8, 13);
      if (depth !== 8 || interlace !== 0 || (colourType !== 2 && colourType !== 6)) {
        throw new Error(`unsupported PNG (depth ${depth}, colour type ${colourType}, interlace ${interlace})`);
      }
      channels = colourType === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = a;
      else if (filter === 2) predictor = b;
      else if (filter === 3) predictor = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  return { width, height, channels, pixels };
}

// How many distinct colours an image has (counting stops at limit).
export function colourCount({ channels, pixels }, limit = 1000) {
  const seen = new Set();
  for (let i = 0; i < pixels.length && seen.size < limit; i += channels) {
    seen.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
  }
  return seen.size;
}

// The part of a decoded image inside rect ({x, y, width, height} in pixels), as an image.
export function cropImage({ width, channels, pixels }, rect) {
  const x = Math.max(0, Math.round(rect.x));
  const w = Math.max(0, Math.min(width - x, Math.round(rect.width)));
  const h = Math.max(0, Math.round(rect.height));
  const out = Buffer.alloc(w * h * channels);
  for (let row = 0; row < h; row++) {
    const from = ((Math.round(rect.y) + row) * width + x) * channels;
    pixels.copy(out, row * w * channels, from, from + w * channels);
  }
  return { width: w, height: h, channels, pixels: out };
}

// Runs one test against a fresh program, started by the driver with
// "--automation" followed by options.args.
export async function windowTest(name, options, body) {
  if (typeof options === 'function') {
    body = options;
    options = {};
  }
  const binary = process.argv[2] && resolvePath(process.argv[2]);
  if (!binary) {
    console.error('usage: node NAME_test.mjs <path of vendrix-schedule> (ctest passes it; see harness.mjs)');
    process.exit(2);
  }
  let driver;
  let session;
  let failed = false;
  try {
    driver = await Driver.start();
    const created = await driver.send('POST', '/session', {
      // The test build lets automation in only when asked with this first argument.
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation', ...(options.args ?? [])] } },
      },
    });
    session = new ShellSession(driver, created.sessionId, binary);
    await body(session);
    console.log(`ok - ${name}`);
  } catch (error) {
    failed = true;
    console.error(`not ok - ${name}\n${error.stack ?? error}`);
  } finally {
    if (session) await session.send('DELETE', '').catch(() => {});
    if (driver) driver.stop();
  }
  process.exit(failed ? 1 : 0);
}
