// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { openExternalLinks } from './linkOpener';

// A link the page keeps would make the test window follow it over the network.
beforeAll(() => {
  (
    window as unknown as { happyDOM: { settings: { navigation: { disableMainFrameNavigation: boolean } } } }
  ).happyDOM.settings.navigation.disableMainFrameNavigation = true;
});
afterEach(() => {
  document.body.innerHTML = '';
});

describe('openExternalLinks', () => {
  // [what, link markup, click modifiers, the address handed over or null]
  const cases: [string, string, MouseEventInit, string | null][] = [
    [
      'a web link for a new window',
      '<a href="https://www.vendrix.example/help" target="_blank">x</a>',
      {},
      'https://www.vendrix.example/help',
    ],
    [
      'a plain web link with Ctrl',
      '<a href="http://example.test/a">x</a>',
      { ctrlKey: true },
      'http://example.test/a',
    ],
    [
      'a plain web link with Shift',
      '<a href="https://example.test/">x</a>',
      { shiftKey: true },
      'https://example.test/',
    ],
    [
      'a mail link',
      '<a href="mailto:support@vendrix.example" target="_blank">x</a>',
      {},
      'mailto:support@vendrix.example',
    ],
    ['a phone link', '<a href="tel:+15550100" target="_blank">x</a>', {}, 'tel:+15550100'],
    [
      'a click on text inside the link',
      '<a href="https://example.test/" target="_blank"><b id="inner">x</b></a>',
      {},
      'https://example.test/',
    ],
    ['a plain link without a modifier', '<a href="https://example.test/">x</a>', {}, null],
    ['a link with Meta', '<a href="https://example.test/" target="_blank">x</a>', { metaKey: true }, null],
    ['a link with Alt', '<a href="https://example.test/" target="_blank">x</a>', { altKey: true }, null],
    ['the middle button', '<a href="https://example.test/" target="_blank">x</a>', { button: 1 }, null],
    ['another scheme', '<a href="file:///etc/passwd" target="_blank">x</a>', {}, null],
    ['a script address', '<a href="javascript:alert(1)" target="_blank">x</a>', {}, null],
    ['no link at all', '<span>x</span>', { ctrlKey: true }, null],
  ];
  it.each(cases)('%s', (_, markup, init, expected) => {
    document.body.innerHTML = markup;
    const opened: string[] = [];
    const stop = openExternalLinks(document, async (address) => {
      opened.push(address);
    });
    const target = document.getElementById('inner') ?? document.body.firstElementChild!;
    const event = new MouseEvent('click', { bubbles: true, cancelable: true, ...init });
    target.dispatchEvent(event);
    stop();
    expect(opened).toEqual(expected === null ? [] : [expected]);
    expect(event.defaultPrevented).toBe(expected !== null);
  });

  it('leaves a click the page handled itself', () => {
    document.body.innerHTML = '<a href="https://example.test/" target="_blank">x</a>';
    const link = document.body.firstElementChild!;
    link.addEventListener('click', (event) => event.preventDefault());
    const opened: string[] = [];
    const stop = openExternalLinks(document, async (address) => {
      opened.push(address);
    });
    link.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
    stop();
    expect(opened).toEqual([]);
  });

  it('reports a refused address and never follows the link', async () => {
    document.body.innerHTML = '<a href="https://elsewhere.test/" target="_blank">x</a>';
    const refusals: unknown[] = [];
    const stop = openExternalLinks(
      document,
      () =>
        Promise.reject(new Error("The address is outside the URL opener's scope: https://elsewhere.test")),
      (error) => refusals.push(error),
    );
    const event = new MouseEvent('click', { bubbles: true, cancelable: true });
    document.body.firstElementChild!.dispatchEvent(event);
    await Promise.resolve();
    await Promise.resolve();
    stop();
    expect([event.defaultPrevented, refusals.length]).toEqual([true, 1]);
  });
});
