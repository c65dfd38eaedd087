// A user-timing mark once a newly opened plan is on screen: its rows drawn and a frame
// painted after them. The window benchmarks read it against the page's boot.
export const EDITOR_PAINTED_MARK = 'vendrix-editor-painted';

/** Marks the first frame painted after the editor shows rows; answers a cancel. */
export function markWhenRowsPainted(root: ParentNode = document): () => void {
  let frame = 0;
  const look = () => {
    if (!root.querySelector('[role="row"][data-id]')) {
      frame = requestAnimationFrame(look);
      return;
    }
    // This frame draws the rows; the next one starts once it was painted.
    frame = requestAnimationFrame(() => performance.mark(EDITOR_PAINTED_MARK));
  };
  frame = requestAnimationFrame(look);
  return () => cancelAnimationFrame(frame);
}
