// Types of the part of harness.mjs that the page's TypeScript uses.

/** WebKitWebDriver on a free loopback port, and its requests. */
export class Driver {
  static start(): Promise<Driver>;
  /** Answers the reply's `value`; a WebDriver error throws. */
  send(method: string, path: string, body?: unknown): Promise<any>;
  stop(): void;
}
