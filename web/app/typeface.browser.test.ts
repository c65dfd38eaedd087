// The editor's first frame in headless Chromium over the built page: every character it
// draws lies in the theme's Latin face. A character outside it sends the layout through
// the system's font matcher, once for each name of the theme's family list, before the
// first plan is painted.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { housePlan as plan } from '../core/testing/housePlan';
import { planXml } from '../core/testing/planXml';
import { launchSchedulePage, openInEditor, type SchedulePage } from '../testing/schedulePage';

describe("the editor's characters in a browser", () => {
  let app: SchedulePage;
  beforeAll(async () => {
    app = await launchSchedulePage({ open: false });
    await app.page.setViewportSize({ width: 1400, height: 900 });
    await openInEditor(app, 'House.xml', new TextEncoder().encode(planXml(plan)));
  });
  afterAll(async () => {
    await app?.close();
  });

  it("draws the first frame of a plan in the theme's Latin face alone", async () => {
    const seen = await app.page.evaluate(() => {
      // The Latin face is the one that holds "A"; its declared ranges say what else it holds.
      const ranges = (face: FontFace) =>
        [...face.unicodeRange.matchAll(/U\+([0-9A-F]+)(?:-([0-9A-F]+))?/gi)].map((m) => [
          parseInt(m[1]!, 16),
          parseInt(m[2] ?? m[1]!, 16),
        ]);
      const holds = (span: number[][], code: number) =>
        span.some(([from, to]) => code >= from! && code <= to!);
      const latin = [...document.fonts]
        .filter((face) => face.family.replace(/["']/g, '') === 'Inter')
        .map(ranges)
        .find((span) => holds(span, 0x41))!;
      const drawn: string[] = [];
      const walker = document.createTreeWalker(document.getElementById('root')!, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode())
        drawn.push(...(node.nodeValue ?? ''));
      for (const el of document.querySelectorAll('#root *'))
        for (const pseudo of ['::before', '::after']) {
          const content = getComputedStyle(el, pseudo).content;
          if (content.startsWith('"')) drawn.push(...JSON.parse(content));
        }
      const outside = [...new Set(drawn)].filter((ch) => !holds(latin, ch.codePointAt(0)!));
      return { count: drawn.length, outside, knowsArrows: holds(latin, 0x21c5) };
    });
    // The walk saw the plan's text, and the range it checks against is the Latin one.
    expect(seen.count).toBeGreaterThan(200);
    expect(seen.knowsArrows).toBe(false);
    expect(seen.outside).toEqual([]);
  });
});
