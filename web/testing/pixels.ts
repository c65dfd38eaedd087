// What a part of the page draws, read back from a screenshot: for tests of things only the
// pixels tell (a field's text drawn transparent, not hidden).
import type { Locator, Page } from 'playwright-core';

/**
 * How many pixels of an element are drawn dark (darker than mid grey), leaving out
 * `rightInset` pixels at its right end (where a date field's calendar button sits)
 * and `edge` pixels on every side (a border).
 */
export async function darkPixels(page: Page, element: Locator, rightInset = 0, edge = 0): Promise<number> {
  await element.scrollIntoViewIfNeeded();
  const box = await element.boundingBox();
  if (!box) throw new Error('the element is not drawn');
  const clip = {
    x: box.x + edge,
    y: box.y + edge,
    width: box.width - rightInset - 2 * edge,
    height: box.height - 2 * edge,
  };
  const png = (await page.screenshot({ clip })).toString('base64');
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d')!;
    context.drawImage(image, 0, 0);
    const { data: px } = context.getImageData(0, 0, image.width, image.height);
    let dark = 0;
    for (let i = 0; i < px.length; i += 4) if (px[i]! + px[i + 1]! + px[i + 2]! < 3 * 128) dark += 1;
    return dark;
  }, png);
}
