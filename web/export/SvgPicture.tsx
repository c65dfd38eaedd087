// Shows an SVG text the core wrote (a chart page) as a live drawing. The text
// is read as XML and its nodes are adopted into the page, never parsed as
// HTML, so whatever a task name holds is drawn as text: the writer escapes
// it, and even an unescaped tag would stay an inert SVG element.
import { useLayoutEffect, useRef } from 'preact/hooks';

/** The SVG element of a text, or null when the text is not SVG. */
export function svgElementOf(svg: string): SVGSVGElement | null {
  const parsed = new DOMParser().parseFromString(svg, 'image/svg+xml');
  const root = parsed.documentElement;
  if (root.nodeName !== 'svg' || parsed.getElementsByTagName('parsererror').length > 0) return null;
  return document.importNode(root, true) as unknown as SVGSVGElement;
}

export interface SvgPictureProps {
  svg: string;
  class?: string;
  /** Named as an image for assistive technology; hidden from it without a label. */
  label?: string;
  style?: Record<string, string>;
}

export function SvgPicture({ svg, class: className, label, style }: SvgPictureProps) {
  const host = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const element = host.current;
    if (!element) return;
    const picture = svgElementOf(svg);
    element.replaceChildren(...(picture ? [picture] : []));
  }, [svg]);
  if (label) return <div ref={host} class={className} style={style} role="img" aria-label={label} />;
  return <div ref={host} class={className} style={style} aria-hidden="true" />;
}
