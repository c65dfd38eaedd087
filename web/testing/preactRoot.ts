// The element a component test renders into: a fresh one in the document before each test,
// emptied (components unmounted, the document cleared) after it.
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach } from 'vitest';

export function usePreactRoot(): () => HTMLElement {
  let root: HTMLElement | null = null;
  beforeEach(() => {
    root = document.createElement('div');
    document.body.append(root);
  });
  afterEach(() => {
    if (root) act(() => render(null, root!));
    document.body.innerHTML = '';
    root = null;
  });
  return () => {
    if (!root) throw new Error('the test root exists only while a test runs');
    return root;
  };
}
