// The web view's own page menu (reload, inspect, …) has no place in a desktop program;
// over a text field its edit menu (cut, copy, paste) stays.

const NON_TEXT_INPUT_TYPES = new Set([
  'button',
  'checkbox',
  'color',
  'file',
  'hidden',
  'image',
  'radio',
  'range',
  'reset',
  'submit',
]);

export function isTextEntryTarget(target: EventTarget | null): boolean {
  if (typeof Element === 'undefined' || !(target instanceof Element)) return false;
  const entry = target.closest('input, textarea, [contenteditable]');
  if (!entry) return false;
  const tag = entry.tagName.toLowerCase();
  if (tag === 'textarea') return true;
  // The `type` property is lower case and reads "text" for a missing or unknown type.
  if (tag === 'input') return !NON_TEXT_INPUT_TYPES.has((entry as HTMLInputElement).type);
  return entry.getAttribute('contenteditable') !== 'false';
}

export function suppressContextMenu(target: Document | HTMLElement = document): () => void {
  const onContextMenu = (event: Event) => {
    if (!isTextEntryTarget(event.target)) event.preventDefault();
  };
  target.addEventListener('contextmenu', onContextMenu);
  return () => target.removeEventListener('contextmenu', onContextMenu);
}
