// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { isTextEntryTarget, suppressContextMenu } from './contextMenu';

afterEach(() => {
  document.body.innerHTML = '';
});

function target(html: string): Element {
  document.body.innerHTML = html;
  return document.querySelector('[data-target]') ?? document.body.firstElementChild!;
}

describe('isTextEntryTarget', () => {
  it.each([
    ['<input data-target>', true],
    ['<input type="TEXT" data-target>', true],
    ['<input type="search" data-target>', true],
    ['<input type="password" data-target>', true],
    ['<input type="unknown-kind" data-target>', true],
    ['<textarea data-target></textarea>', true],
    ['<div contenteditable data-target></div>', true],
    ['<div contenteditable="true"><b data-target>x</b></div>', true],
    ['<div contenteditable="false" data-target></div>', false],
    ['<div contenteditable><span contenteditable="false"><i data-target>x</i></span></div>', false],
    ['<p data-target>plain text</p>', false],
    ...['button', 'checkbox', 'color', 'file', 'hidden', 'image', 'radio', 'range', 'reset', 'submit'].map(
      (type): [string, boolean] => [`<input type="${type}" data-target>`, false],
    ),
  ])('%s → %s', (html, expected) => {
    expect(isTextEntryTarget(target(html))).toBe(expected);
  });

  it('is false for targets that are not elements', () => {
    expect(isTextEntryTarget(null)).toBe(false);
    expect(isTextEntryTarget(window)).toBe(false);
    expect(isTextEntryTarget(document.createTextNode('x'))).toBe(false);
  });
});

describe('suppressContextMenu', () => {
  function rightClick(element: Element): boolean {
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 });
    element.dispatchEvent(event);
    return event.defaultPrevented;
  }

  it('blocks the page menu except over text entry, until stopped', () => {
    document.body.innerHTML = '<p>text</p><input type="checkbox"><input><textarea></textarea>';
    const [plain, checkbox, field, area] = [...document.body.children];
    const stop = suppressContextMenu(document);
    expect([plain, checkbox, field, area].map((el) => rightClick(el!))).toEqual([true, true, false, false]);
    stop();
    expect(rightClick(plain!)).toBe(false);
  });
});
