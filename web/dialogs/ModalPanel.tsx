// The one frame of every dialog and drawer. While it is open the rest of the window waits:
// focus moves into it, Tab cycles inside it, Escape or a press on the backdrop cancels,
// and when it goes focus returns to where it was, usually the button that opened it.
import type { ComponentChildren } from 'preact';
import { useId, useLayoutEffect, useRef } from 'preact/hooks';
import { CloseIcon } from '../widgets/icons';

export type PanelVariant = 'card' | 'drawer';

export interface ModalPanelProps {
  open: boolean;
  title: string;
  onClose: () => void;
  children?: ComponentChildren;
  variant?: PanelVariant;
  /** Width in pixels, for dialogs that need another than their variant's. */
  width?: number;
  /** The dialog draws its own head; the title still names it for assistive technology. */
  hideTitle?: boolean;
  className?: string;
}

/** Dialogs mark the control that should take the focus when they open with this attribute. */
export const AUTOFOCUS_ATTRIBUTE = 'data-autofocus';

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), ' +
  'textarea:not([disabled]), [tabindex]:not([tabindex="-1"]), [contenteditable="true"]';

// Open panels, newest last: only the newest answers Escape, so closing a dialog opened from
// another leaves the first one open.
const openPanels: object[] = [];

function focusableIn(panel: HTMLElement): HTMLElement[] {
  return [...panel.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (element) => !element.closest('[hidden], [inert]') && element.getClientRects().length > 0,
  );
}

/** Keeps Tab and Shift+Tab inside the panel, wrapping at either end. */
function keepTabInside(event: KeyboardEvent, panel: HTMLElement): void {
  if (event.key !== 'Tab') return;
  const stops = focusableIn(panel);
  const first = stops[0];
  const last = stops[stops.length - 1];
  if (!first || !last) {
    event.preventDefault();
    return;
  }
  const active = document.activeElement;
  if (event.shiftKey && (active === first || active === panel)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (active === last || active === panel)) {
    event.preventDefault();
    first.focus();
  }
}

function OpenPanel({
  title,
  onClose,
  children,
  variant = 'card',
  width,
  hideTitle = false,
  className,
}: Omit<ModalPanelProps, 'open'>) {
  const panel = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const latestClose = useRef(onClose);
  latestClose.current = onClose;

  useLayoutEffect(() => {
    const element = panel.current;
    if (!element) return undefined;
    const previous = document.activeElement;
    const marker = {};
    openPanels.push(marker);
    (element.querySelector<HTMLElement>(`[${AUTOFOCUS_ATTRIBUTE}]`) ?? element).focus();

    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented || openPanels[openPanels.length - 1] !== marker)
        return;
      event.preventDefault();
      event.stopImmediatePropagation();
      latestClose.current();
    };
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('keydown', onKey);
      openPanels.splice(openPanels.indexOf(marker), 1);
      if (previous instanceof HTMLElement && previous.isConnected) previous.focus();
    };
  }, []);

  const onBackdropPress = (event: MouseEvent) => {
    if (event.target === event.currentTarget) latestClose.current();
  };

  return (
    <div class={`vr-scrim vr-scrim-${variant}`} onMouseDown={onBackdropPress}>
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        class={['vr-panel', `vr-panel-${variant}`, className].filter(Boolean).join(' ')}
        style={width !== undefined ? { width: `${width}px` } : undefined}
        onKeyDown={(event) => panel.current && keepTabInside(event, panel.current)}
      >
        {hideTitle ? (
          <span id={titleId} class="vr-sr-only">
            {title}
          </span>
        ) : (
          <div class="vr-panel-head">
            <h2 id={titleId} class="vr-panel-title">
              {title}
            </h2>
            <button
              type="button"
              class="vr-icon-btn"
              aria-label="Close"
              title="Close"
              onClick={() => onClose()}
            >
              <CloseIcon />
            </button>
          </div>
        )}
        {children}
      </div>
    </div>
  );
}

export function ModalPanel(props: ModalPanelProps) {
  if (!props.open) return null;
  return <OpenPanel {...props} />;
}
