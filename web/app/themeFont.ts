// The theme's typeface travels with the page, and its faces load only when text first
// asks for them. Laid out before the face is in, every font size and weight of a screen
// walks the rest of the theme's family list through the system's font matcher (a couple
// of milliseconds each on Linux, well over 100 ms for the home screen's first frame),
// only to be laid out again once the face arrives. Loading it before the first render
// lays the first screen out once, in its own typeface.

/** The family the theme names first (theme.css's --vr-font). */
export const THEME_FONT_FAMILY = 'Inter';

/** How long the first render waits at most for the face before it shows with a fallback. */
export const THEME_FONT_WAIT_MS = 300;

/**
 * Resolves once the theme's face for Latin text has loaded, failed to load, or taken
 * longer than `THEME_FONT_WAIT_MS`; it never rejects. A page without the font loading
 * interface (a test double's) resolves at once.
 */
export function themeFontReady(doc: Document | undefined = globalThis.document): Promise<void> {
  const fonts = doc?.fonts;
  if (!doc || !fonts) return Promise.resolve();
  const loaded = styleSheetsLoaded(doc)
    .then(() => fonts.load(`1em "${THEME_FONT_FAMILY}"`))
    .then(
      () => undefined,
      () => undefined,
    );
  const capped = new Promise<void>((resolve) => setTimeout(resolve, THEME_FONT_WAIT_MS));
  return Promise.race([loaded, capped]);
}

// The page's script may run before its style sheet is in, and until then the font set
// knows no face of the theme's family (a load would find nothing to wait for).
function styleSheetsLoaded(doc: Document): Promise<void> {
  const pending = [...doc.querySelectorAll<HTMLLinkElement>('link[rel="stylesheet"]')].filter(
    (l) => !l.sheet,
  );
  return Promise.all(
    pending.map(
      (link) =>
        new Promise<void>((resolve) => {
          link.addEventListener('load', () => resolve(), { once: true });
          link.addEventListener('error', () => resolve(), { once: true });
        }),
    ),
  ).then(() => undefined);
}
