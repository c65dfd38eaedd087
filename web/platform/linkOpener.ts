// Links that would open a new window (a link to a web page in a task's notes, the help
// and web-site links) open in the system's browser or mail program instead: the window
// shows only this program's own page, and the shell opens the address only when it lies
// within the URL opener's scope.

/** The schemes handed to the system; every other link is left to the page. */
export const EXTERNAL_LINK_SCHEMES: readonly string[] = ['http:', 'https:', 'mailto:', 'tel:'];

/** The address a click should hand to the system, or null when the page keeps the click. */
export function externalLinkOf(event: MouseEvent): string | null {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return null;
  const target = event.target instanceof Element ? event.target : null;
  const link = target?.closest<HTMLAnchorElement>('a[href]');
  if (!link) return null;
  const newWindow = link.target === '_blank' || event.ctrlKey || event.shiftKey;
  if (!newWindow) return null;
  let address: URL;
  try {
    address = new URL(link.href, link.baseURI);
  } catch {
    return null;
  }
  return EXTERNAL_LINK_SCHEMES.includes(address.protocol) ? address.href : null;
}

/**
 * Takes over such clicks on target for good. A refusal (an address outside the scope, or
 * no program for it) is reported to onRefused; the page never follows the link itself.
 */
export function openExternalLinks(
  target: Document,
  open: (address: string) => Promise<void>,
  onRefused: (error: unknown) => void = () => undefined,
): () => void {
  const onClick = (event: MouseEvent) => {
    const address = externalLinkOf(event);
    if (address === null) return;
    event.preventDefault();
    open(address).catch(onRefused);
  };
  target.addEventListener('click', onClick);
  return () => target.removeEventListener('click', onClick);
}
