// Work an edit's frame need not wait for runs once that frame is painted: a
// frame's animation callbacks run before it is drawn, and a task they post
// runs after it.

/** Runs `then` once the next frame is painted; answers its cancel. */
export function afterPaint(then: () => void): () => void {
  let timer = 0;
  const frame = requestAnimationFrame(() => {
    timer = window.setTimeout(then, 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    window.clearTimeout(timer);
  };
}
