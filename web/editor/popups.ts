// Popups (menus, popovers, pickers) live in the application root so they take
// the theme and lie above the table's scroller.
export function popupRoot(near: Element): HTMLElement {
  return near.closest<HTMLElement>('.vr-app') ?? document.body;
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
