// Work a frame need not wait for runs once that frame is painted: a frame's
// animation callbacks run before it is drawn, and a task they post runs after
// it. A hidden window runs no animation frames, so a caller that must not
// wait for ever names how long it waits at most.

/** Runs `then` once, when the next frame is painted or after `atMostMs`; answers its cancel. */
export function afterPaint(then: () => void, atMostMs?: number): () => void {
  let timer = 0;
  let fallback = 0;
  let frame = 0;
  const cancel = () => {
    cancelAnimationFrame(frame);
    window.clearTimeout(fallback);
    window.clearTimeout(timer);
  };
  const run = () => {
    cancel();
    then();
  };
  if (atMostMs !== undefined) fallback = window.setTimeout(run, atMostMs);
  frame = requestAnimationFrame(() => {
    window.clearTimeout(fallback);
    timer = window.setTimeout(run, 0);
  });
  return cancel;
}

/** Settles when the next frame is painted, or after `atMostMs`. */
export function nextPaint(atMostMs: number): Promise<void> {
  return new Promise((resolve) => afterPaint(resolve, atMostMs));
}
