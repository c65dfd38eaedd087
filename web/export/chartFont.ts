// The chart exports' font in the page. The core measures every text with this
// font's widths and embeds it in the PDF; the page registers the same program
// (taken from the core, so nothing is fetched) under its family name before it
// draws a picture, a preview or the printed sheets, so a text fits wherever
// the layout measured it.
import { CHART_FONT_FAMILY, chartFontProgram } from '../core/export';
import type { ScheduleCore } from '../core/bridge';

let registered: Promise<void> | null = null;

/** Registers the regular and bold font once per page and waits until both are ready. */
export function ensureChartFont(core: ScheduleCore): Promise<void> {
  registered ??= (async () => {
    const faces = (['regular', 'bold'] as const).map(
      (weight) =>
        new FontFace(CHART_FONT_FAMILY, chartFontProgram(core, weight).buffer as ArrayBuffer, {
          weight: weight === 'bold' ? '700' : '400',
        }),
    );
    for (const face of faces) document.fonts.add(face);
    await Promise.all(faces.map((face) => face.load()));
  })().catch((error: unknown) => {
    registered = null;
    throw error;
  });
  return registered;
}
