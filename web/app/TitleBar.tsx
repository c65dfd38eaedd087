// The title bar that stands in for the system's: the window moves by it (it is the
// window's drag region), it names the open file, and it holds the window buttons.
import type { ComponentChildren } from 'preact';
import { DRAG_REGION_ATTRIBUTE } from '../platform/appWindow';
import { BrandMark } from '../widgets/icons';

/** Room on a Mac for the system's own window buttons. */
export const MAC_TITLEBAR_INSET = 78;

export interface TitleBarProps {
  /** The file named after the product, unless at home. */
  fileName?: string | null;
  /** Buttons of the frame (settings, account), before the window buttons. */
  tools?: ComponentChildren;
  chrome?: ComponentChildren;
  mac?: boolean;
}

export function TitleBar({ fileName, tools, chrome, mac = false }: TitleBarProps) {
  const dragRegion = { [DRAG_REGION_ATTRIBUTE]: '' };
  return (
    <header
      class="vr-titlebar"
      {...dragRegion}
      style={mac ? { paddingLeft: `${MAC_TITLEBAR_INSET}px` } : undefined}
    >
      <div class="vr-titlebar-brand">
        <BrandMark />
        <span class="vr-titlebar-product">Vendrix Schedule</span>
        {fileName && (
          <span class="vr-crumbs">
            <span class="vr-crumb-sep" aria-hidden="true">
              /
            </span>
            <span class="vr-crumb-file" title={fileName} data-testid="title-file">
              {fileName}
            </span>
          </span>
        )}
      </div>
      {tools && <div class="vr-titlebar-tools">{tools}</div>}
      {chrome && <div class="vr-titlebar-chrome">{chrome}</div>}
    </header>
  );
}
