// The title bar's window buttons, drawn by the page because the window has no system frame.
import { useEffect, useState } from 'preact/hooks';
import type { AppWindow } from './appWindow';
import { IS_MAC } from './platform';

/** The current window, with the window module loaded on demand; null when unavailable. */
export async function loadCurrentWindow(): Promise<AppWindow | null> {
  try {
    const module = await import('./appWindow');
    return module.getCurrentWindow();
  } catch {
    return null;
  }
}

type WindowLoader = () => Promise<AppWindow | null>;

const ICON = {
  width: 18,
  height: 18,
  viewBox: '0 0 20 20',
  fill: 'none',
  stroke: 'currentColor',
  'stroke-width': 1.2,
};

function MinimizeIcon() {
  return (
    <svg {...ICON} aria-hidden="true">
      <line x1="4" y1="10" x2="16" y2="10" />
    </svg>
  );
}

function MaximizeIcon() {
  return (
    <svg {...ICON} aria-hidden="true">
      <rect x="5" y="5" width="10" height="10" />
    </svg>
  );
}

function RestoreIcon() {
  return (
    <svg {...ICON} aria-hidden="true">
      <rect x="6" y="4" width="10" height="10" />
      <rect x="4" y="6" width="10" height="10" fill="#ffffff" />
    </svg>
  );
}

function CloseIcon() {
  return (
    <svg {...ICON} aria-hidden="true">
      <line x1="5" y1="5" x2="15" y2="15" />
      <line x1="15" y1="5" x2="5" y2="15" />
    </svg>
  );
}

export interface WindowControlsProps {
  /** Where the window comes from; tests give their own. */
  load?: WindowLoader;
  /** Whether the page runs on macOS, where the system draws these buttons. */
  mac?: boolean;
}

export function WindowControls({ load = loadCurrentWindow, mac = IS_MAC }: WindowControlsProps) {
  const [maximized, setMaximized] = useState(false);

  useEffect(() => {
    if (mac) return undefined;
    let shown = true;
    let stop: (() => void) | null = null;
    const refresh = (win: AppWindow) =>
      win.isMaximized().then(
        (value) => {
          if (shown) setMaximized(value);
        },
        () => undefined,
      );
    void (async () => {
      try {
        const win = await load();
        if (!win || !shown) return;
        void refresh(win);
        const unlisten = await win.onResized(() => void refresh(win));
        if (shown) stop = unlisten;
        else unlisten();
      } catch {
        // Without a window the buttons simply do nothing.
      }
    })();
    return () => {
      shown = false;
      stop?.();
    };
  }, [load, mac]);

  if (mac) return null;

  const act = (operation: (win: AppWindow) => Promise<void>) => () => {
    void load()
      .then((win) => (win ? operation(win) : undefined))
      .catch(() => undefined);
  };
  const maximizeLabel = maximized ? 'Restore' : 'Maximize';

  return (
    <div data-testid="window-controls" style={{ display: 'flex', flexDirection: 'row', height: '100%' }}>
      <button
        type="button"
        class="os-win-btn"
        aria-label="Minimize"
        title="Minimize"
        onClick={act((w) => w.minimize())}
      >
        <MinimizeIcon />
      </button>
      <button
        type="button"
        class="os-win-btn"
        aria-label={maximizeLabel}
        title={maximizeLabel}
        onClick={act((w) => w.toggleMaximize())}
      >
        {maximized ? <RestoreIcon /> : <MaximizeIcon />}
      </button>
      <button
        type="button"
        class="os-win-btn os-win-close"
        aria-label="Close"
        title="Close"
        onClick={act((w) => w.close())}
      >
        <CloseIcon />
      </button>
    </div>
  );
}
