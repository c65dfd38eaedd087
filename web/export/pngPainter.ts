// The PNG writer of the chart: a page's display list painted on a 2D canvas
// scaled by the pixel scale, then encoded as PNG. Texts are already fitted by
// the core with the font the canvas draws them in (chartFont.ts).
import { CHART_FONT_FAMILIES, type DisplayItem } from '../core/export';

export const NO_CANVAS_MESSAGE = 'This window could not draw the picture.';
export const NO_PNG_MESSAGE = 'The picture could not be encoded.';

export interface Picture {
  /** Of the page, in points. */
  width: number;
  height: number;
  /** Pixels per point. */
  scale: number;
}

/** The canvas size of a picture: each side rounded, at least one pixel. */
export function pixelSizeOf(picture: Picture): { width: number; height: number } {
  return {
    width: Math.max(1, Math.round(picture.width * picture.scale)),
    height: Math.max(1, Math.round(picture.height * picture.scale)),
  };
}

/** Paints the items on a 2D context whose unit is one point. */
export function paintItems(context: CanvasRenderingContext2D, items: readonly DisplayItem[]): void {
  for (const item of items) {
    switch (item.k) {
      case 'rect':
        context.fillStyle = item.fill;
        context.fillRect(item.x, item.y, item.w, item.h);
        break;
      case 'line':
        context.beginPath();
        context.strokeStyle = item.stroke;
        context.lineWidth = item.width;
        context.setLineDash(item.dash);
        context.moveTo(item.x1, item.y1);
        context.lineTo(item.x2, item.y2);
        context.stroke();
        break;
      case 'path':
        paintPath(context, item);
        break;
      case 'text':
        context.font = `${item.bold ? 'bold ' : ''}${item.size}px ${CHART_FONT_FAMILIES}`;
        context.fillStyle = item.color;
        context.textAlign = item.align;
        context.textBaseline = 'alphabetic';
        context.fillText(item.text, item.x, item.y);
        break;
    }
  }
}

function paintPath(context: CanvasRenderingContext2D, item: Extract<DisplayItem, { k: 'path' }>): void {
  const p = item.points;
  if (p.length < 4) return;
  context.beginPath();
  context.moveTo(p[0]!, p[1]!);
  for (let i = 2; i + 1 < p.length; i += 2) context.lineTo(p[i]!, p[i + 1]!);
  if (item.closed) context.closePath();
  if (item.fill) {
    context.fillStyle = item.fill;
    context.fill();
  }
  if (item.stroke) {
    context.strokeStyle = item.stroke;
    context.lineWidth = item.width || 1;
    context.setLineDash([]);
    context.stroke();
  }
}

/** The PNG bytes of a page's display list at the picture's pixel scale. */
export async function paintPng(items: readonly DisplayItem[], picture: Picture): Promise<Uint8Array> {
  const size = pixelSizeOf(picture);
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext('2d');
  if (!context) throw new Error(NO_CANVAS_MESSAGE);
  context.scale(picture.scale, picture.scale);
  paintItems(context, items);
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
  if (!blob) throw new Error(NO_PNG_MESSAGE);
  return new Uint8Array(await blob.arrayBuffer());
}
