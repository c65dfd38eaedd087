// The icon set: line drawings stroked in the current text colour, so an icon takes the
// colour of the button or text it sits in. Icons are decoration: assistive technology
// reads the control's own label, never the drawing (the brand mark is the one image).
import type { JSX } from 'preact';

export type IconProps = JSX.SVGAttributes<SVGSVGElement> & { size?: number };

/** The attributes every line icon shares; extra attributes win. */
export function iconProps(
  { size, ...rest }: IconProps,
  defaults: { size: number; grid: number; stroke?: number },
): JSX.SVGAttributes<SVGSVGElement> {
  const side = size ?? defaults.size;
  return {
    width: side,
    height: side,
    viewBox: `0 0 ${defaults.grid} ${defaults.grid}`,
    fill: 'none',
    stroke: 'currentColor',
    'stroke-width': defaults.stroke ?? 1.5,
    'stroke-linecap': 'round',
    'stroke-linejoin': 'round',
    'aria-hidden': 'true',
    focusable: 'false',
    ...rest,
  };
}

const small = { size: 14, grid: 16 };
const regular = { size: 16, grid: 16 };

/** Three stacked bars pointing right, like the bars of a chart: the product's mark. */
export function BrandMark({ size = 20, ...rest }: IconProps) {
  const bar = (x0: number, x1: number, y: number) =>
    `M${x0 + 1} ${y - 2}H${x1}l2.5 2-2.5 2H${x0 + 1}a1 1 0 0 1-1-1v-2a1 1 0 0 1 1-1z`;
  return (
    <svg width={size} height={size} viewBox="0 0 20 20" role="img" aria-label="Vendrix" {...rest}>
      <path d={bar(1.5, 11.5, 4.5)} fill="#4f46e5" />
      <path d={bar(4.5, 15, 10)} fill="#4f46e5" opacity="0.7" />
      <path d={bar(7.5, 15.5, 15.5)} fill="#4f46e5" opacity="0.42" />
    </svg>
  );
}

export function CalendarIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, small)}>
      <rect x="2.5" y="3.5" width="11" height="10" rx="1.5" />
      <path d="M2.5 6.5h11M5.5 2v3M10.5 2v3" />
    </svg>
  );
}

export function ExitFullScreenIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, regular)}>
      <path d="M6 2.5V6H2.5M10 2.5V6h3.5M6 13.5V10H2.5M10 13.5V10h3.5" />
    </svg>
  );
}

export function SearchIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, small)}>
      <circle cx="7" cy="7" r="4.5" />
      <path d="M10.5 10.5 14 14" />
    </svg>
  );
}

export function ZoomInIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, small)}>
      <circle cx="7" cy="7" r="4.5" />
      <path d="M10.5 10.5 14 14M5 7h4M7 5v4" />
    </svg>
  );
}

export function ZoomOutIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, small)}>
      <circle cx="7" cy="7" r="4.5" />
      <path d="M10.5 10.5 14 14M5 7h4" />
    </svg>
  );
}

export function ChevronDownIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, small)}>
      <path d="m4 6 4 4 4-4" />
    </svg>
  );
}

export function UploadIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, regular)}>
      <path d="M8 10.5V2.5M4.5 6 8 2.5 11.5 6M2.5 13.5h11" />
    </svg>
  );
}

export function CloseIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, { size: 18, grid: 20, stroke: 1.2 })}>
      <path d="M5 5l10 10M15 5 5 15" />
    </svg>
  );
}

// Eight spokes around a ring, every 45 degrees.
const GEAR_SPOKES = Array.from({ length: 8 }, (_, i) => {
  const angle = (i * Math.PI) / 4;
  const at = (r: number) => `${(8 + r * Math.cos(angle)).toFixed(2)} ${(8 + r * Math.sin(angle)).toFixed(2)}`;
  return `M${at(4.3)}L${at(6.3)}`;
}).join('');

export function SettingsIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, regular)}>
      <circle cx="8" cy="8" r="4.3" />
      <circle cx="8" cy="8" r="1.8" />
      <path d={GEAR_SPOKES} />
    </svg>
  );
}

export function ShieldCheckIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, { size: 20, grid: 20 })}>
      <path d="M10 2.5 16 4.7v4.6c0 3.8-2.6 6.6-6 8.2-3.4-1.6-6-4.4-6-8.2V4.7z" />
      <path d="m7.2 10 2 2 3.6-4" />
    </svg>
  );
}

export function LockIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, regular)}>
      <rect x="3.5" y="7" width="9" height="7" rx="1.5" />
      <path d="M5.5 7V5a2.5 2.5 0 0 1 5 0v2" />
    </svg>
  );
}

export function OpenFileIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, { size: 24, grid: 24 })}>
      <path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z" />
      <path d="M14 3v5h5M8.5 13h7M8.5 16.5h5" />
    </svg>
  );
}

export function FileIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, { size: 20, grid: 24 })}>
      <path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z" />
      <path d="M14 3v5h5" />
    </svg>
  );
}

export function CheckIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, regular)}>
      <path d="m3.5 8.5 3 3 6-7" />
    </svg>
  );
}

/** An up and a down arrow side by side: a column that can be sorted either way. */
export function SortableIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, { size: 11, grid: 16 })}>
      <path d="M5 13.5v-11M2 5.5l3-3 3 3M11 2.5v11M8 10.5l3 3 3-3" />
    </svg>
  );
}

export function LinkIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, regular)}>
      <path d="M6.8 9.2a2.6 2.6 0 0 0 3.7 0l2.4-2.4a2.6 2.6 0 0 0-3.7-3.7l-.7.7" />
      <path d="M9.2 6.8a2.6 2.6 0 0 0-3.7 0L3.1 9.2a2.6 2.6 0 0 0 3.7 3.7l.7-.7" />
    </svg>
  );
}

export function PeopleIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, regular)}>
      <circle cx="6" cy="5.5" r="2.2" />
      <path d="M2 13.5c0-2.3 1.8-3.8 4-3.8s4 1.5 4 3.8" />
      <circle cx="11.5" cy="6" r="1.8" />
      <path d="M11.3 9.6c1.8 0 3.2 1.3 3.2 3.4" />
    </svg>
  );
}

export function PlusIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, regular)}>
      <path d="M8 3v10M3 8h10" />
    </svg>
  );
}

export function TrashIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, regular)}>
      <path d="M2.5 4.5h11M6.5 4.5V3h3v1.5M4 4.5l.7 8.6a1 1 0 0 0 1 .9h4.6a1 1 0 0 0 1-.9l.7-8.6M6.8 7v4.5M9.2 7v4.5" />
    </svg>
  );
}

export function IndentIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, regular)}>
      <path d="M7.5 4h6M7.5 8h6M7.5 12h6M2.5 5.5 5 8l-2.5 2.5" />
    </svg>
  );
}

export function OutdentIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, regular)}>
      <path d="M7.5 4h6M7.5 8h6M7.5 12h6M5 5.5 2.5 8 5 10.5" />
    </svg>
  );
}

export function MoreIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, regular)}>
      <circle cx="3.5" cy="8" r="0.6" fill="currentColor" />
      <circle cx="8" cy="8" r="0.6" fill="currentColor" />
      <circle cx="12.5" cy="8" r="0.6" fill="currentColor" />
    </svg>
  );
}

export function SaveIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, regular)}>
      <path d="M3.5 2.5h7l3 3v7a1 1 0 0 1-1 1h-9a1 1 0 0 1-1-1v-9a1 1 0 0 1 1-1z" />
      <path d="M5.5 2.5v3h4v-3M5 13.5v-4h6v4" />
    </svg>
  );
}

export function DetailsIcon(props: IconProps) {
  return (
    <svg {...iconProps(props, regular)}>
      <rect x="2.5" y="3" width="11" height="10" rx="1.5" />
      <path d="M5 6.5h6M5 9h6M5 11.5h3.5" />
    </svg>
  );
}

/** A turning arc: work is under way. */
export function Spinner({ class: className, ...props }: IconProps) {
  return (
    <svg {...iconProps(props, small)} class={className ? `vr-spin ${className}` : 'vr-spin'}>
      <path d="M8 2a6 6 0 1 0 6 6" />
    </svg>
  );
}
