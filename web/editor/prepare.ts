// What the views build once and would otherwise build on the first render of
// a plan, where the user waits for it: the date formats of the locale. None of
// it depends on a plan, so the page builds it at boot, once its own first
// frame is painted, while no plan is open yet.
import { prepareDateFormats } from '../core/format';
import { afterPaint } from '../widgets/afterPaint';

/** Builds the views' locale-bound parts after the next painted frame; resolves once they are built. */
export function prepareViews(locale?: string): Promise<void> {
  return new Promise((resolve) =>
    afterPaint(() => {
      prepareDateFormats(locale);
      resolve();
    }, BOOT_WAIT_MS),
  );
}

// A hidden window paints no frame: the parts are built then without waiting for one.
const BOOT_WAIT_MS = 250;
