// Popups (menus, popovers, pickers) live in the application root so they take
// the theme and lie above the table's scroller. A popup takes everything it
// draws from its props: it is drawn apart from the component that owns it.
import { render, type ComponentChildren } from 'preact';
import { useLayoutEffect, useState } from 'preact/hooks';

export function popupRoot(near: Element): HTMLElement {
  return near.closest<HTMLElement>('.vr-app') ?? document.body;
}

/** Draws its children in the application root near `near`, for as long as it is drawn itself. */
export function Popup({ near, children }: { near: Element; children: ComponentChildren }) {
  // A box of its own in the root, so that a popup never touches what else the root holds.
  const [host] = useState(() => {
    const box = document.createElement('div');
    box.style.display = 'contents';
    return box;
  });
  useLayoutEffect(() => {
    popupRoot(near).appendChild(host);
    return () => {
      render(null, host);
      host.remove();
    };
  }, []);
  useLayoutEffect(() => render(<>{children}</>, host));
  return null;
}

/** A popup's place: hidden until it is measured and placed, so it never shows in the corner first. */
export function placedStyle(place: { left: number; top: number } | null): Record<string, string> {
  return {
    left: `${place?.left ?? 0}px`,
    top: `${place?.top ?? 0}px`,
    visibility: place ? 'visible' : 'hidden',
  };
}

/** Below the anchor, or above it when it does not fit below and there is room above. */
export function placeBelow(
  anchor: DOMRect,
  width: number,
  height: number,
  margin: number,
): { left: number; top: number } {
  let top = anchor.bottom + 4;
  if (top + height > window.innerHeight - margin && anchor.top - 4 - height >= margin)
    top = anchor.top - 4 - height;
  const left = Math.max(margin, Math.min(anchor.left, window.innerWidth - width - margin));
  return { left, top };
}
