// The window's own menu bar (there is no system menu): one button per menu, at most one menu
// open, and the keyboard of a desktop menu bar: Alt with a menu's first letter, F10, the
// arrows between and inside menus, type-ahead, Home and End, Escape. Only one menu button
// is in the Tab order; a chosen entry gives the focus back to where it was before the menu
// bar took it (a cell, a button), so the command acts there and a dialog it opens returns
// there too.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { insideDialog } from '../commands/keys';
import {
  firstEnabled,
  isPrintableKey,
  lastEnabled,
  menuForAccessKey,
  neighbourMenu,
  stepEnabled,
  typeAhead,
  type Step,
} from './menuKeys';
import { isEnabledEntry, type ChoosableEntry, type Menu, type MenuEntry } from './menuModel';

export interface MenuBarProps {
  menus: readonly Menu[];
  /** Alt + a menu's first letter and F10 reach the menus (not on macOS). */
  accessKeys: boolean;
}

type FocusTarget = 'button' | 'first' | 'last' | number;

/** The label with its access letter underlined while Alt is held. */
function MenuLabel({ label, underline }: { label: string; underline: boolean }) {
  if (!underline || label === '') return <>{label}</>;
  return (
    <>
      <span class="vr-access-key">{label.charAt(0)}</span>
      {label.slice(1)}
    </>
  );
}

/** How assistive technology names a shortcut ("Ctrl+Shift+S" is "Control+Shift+S"). */
function ariaShortcut(shortcut: string): string {
  return shortcut.replace(/\bCtrl\b/g, 'Control');
}

function EntryView({
  entry,
  index,
  tickColumn,
  onChoose,
}: {
  entry: MenuEntry;
  index: number;
  tickColumn: boolean;
  onChoose(entry: ChoosableEntry): void;
}) {
  switch (entry.kind) {
    case 'sep':
      return <div role="separator" class="vr-menu-sep" />;
    case 'caption':
      return (
        <div role="presentation" class="vr-menu-caption">
          {entry.label}
        </div>
      );
    case 'note':
      return (
        <div role="presentation" class="vr-menu-note">
          {entry.label}
        </div>
      );
    default: {
      const check = entry.kind === 'check';
      return (
        <button
          type="button"
          role={check ? 'menuitemcheckbox' : 'menuitem'}
          aria-checked={check ? (entry.checked ? 'true' : 'false') : undefined}
          aria-disabled={entry.disabled ? 'true' : undefined}
          aria-keyshortcuts={entry.shortcut ? ariaShortcut(entry.shortcut) : undefined}
          tabIndex={-1}
          class="vr-menu-item"
          title={entry.title}
          data-entry={index}
          onClick={() => onChoose(entry)}
        >
          {tickColumn && (
            <span class="vr-menu-tick" aria-hidden="true">
              {check && entry.checked ? '✓' : ''}
            </span>
          )}
          <span class="vr-menu-label">{entry.label}</span>
          {entry.shortcut && (
            <span class="vr-menu-shortcut" aria-hidden="true">
              {entry.shortcut}
            </span>
          )}
        </button>
      );
    }
  }
}

export function MenuBar({ menus, accessKeys }: MenuBarProps) {
  const [open, setOpen] = useState<number | null>(null);
  const [underline, setUnderline] = useState(false);
  // The one menu button in the Tab order: the last one used.
  const [rover, setRover] = useState(0);
  const root = useRef<HTMLDivElement>(null);
  const pending = useRef<{ menu: number; target: FocusTarget } | null>(null);
  // Where the focus was before the menu bar took it.
  const returnTo = useRef<HTMLElement | null>(null);
  const latest = useRef({ menus, open });
  latest.current = { menus, open };

  const buttonOf = (menu: number) =>
    root.current?.querySelector<HTMLElement>(`[data-menu-button="${menu}"]`) ?? null;
  const itemOf = (menu: number, entry: number) =>
    root.current?.querySelector<HTMLElement>(`[data-menu="${menu}"] [data-entry="${entry}"]`) ?? null;

  const place = (menu: number, target: FocusTarget): boolean => {
    if (target === 'button') {
      const button = buttonOf(menu);
      button?.focus();
      return button !== null;
    }
    const entries = latest.current.menus[menu]?.entries ?? [];
    const index =
      target === 'first' ? firstEnabled(entries) : target === 'last' ? lastEnabled(entries) : target;
    if (index === null) {
      buttonOf(menu)?.focus();
      return true;
    }
    const item = itemOf(menu, index);
    item?.focus();
    return item !== null;
  };

  /** Opens `menu` (closing any other) and moves the focus to `target` once it is drawn. */
  const show = (menu: number, target: FocusTarget) => {
    setRover(menu);
    if (latest.current.open === menu && place(menu, target)) return;
    pending.current = { menu, target };
    setOpen(menu);
  };

  const close = () => {
    pending.current = null;
    setOpen(null);
  };

  /** Back to where the focus was before the menu bar, else to the menu's own button. */
  const giveFocusBack = (menu: number) => {
    const back = returnTo.current;
    returnTo.current = null;
    if (back && back.isConnected && !root.current?.contains(back)) back.focus();
    else buttonOf(menu)?.focus();
  };

  useLayoutEffect(() => {
    const request = pending.current;
    if (!request || open !== request.menu) return;
    pending.current = null;
    place(request.menu, request.target);
  });

  // A press anywhere outside the menu bar closes the open menu.
  useEffect(() => {
    if (open === null) return undefined;
    const onPress = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) close();
    };
    document.addEventListener('pointerdown', onPress, true);
    return () => document.removeEventListener('pointerdown', onPress, true);
  }, [open]);

  // Access keys: Alt underlines, Alt + a first letter opens that menu, F10 reaches the bar.
  useEffect(() => {
    if (!accessKeys) return undefined;
    const onKeyDown = (event: KeyboardEvent) => {
      if (insideDialog(event.target)) return;
      if (event.key === 'Alt') {
        setUnderline(true);
        return;
      }
      if (!event.altKey) setUnderline(false);
      const plain = !event.ctrlKey && !event.metaKey && !event.shiftKey;
      if (event.key === 'F10' && plain && !event.altKey) {
        event.preventDefault();
        setRover(0);
        buttonOf(0)?.focus();
        return;
      }
      if (!event.altKey || !plain || event.defaultPrevented) return;
      const menu = menuForAccessKey(latest.current.menus, event);
      if (menu === null) return;
      event.preventDefault();
      show(menu, 'first');
    };
    const onKeyUp = (event: KeyboardEvent) => {
      if (event.key === 'Alt') setUnderline(false);
    };
    const onBlur = () => setUnderline(false);
    document.addEventListener('keydown', onKeyDown);
    document.addEventListener('keyup', onKeyUp);
    window.addEventListener('blur', onBlur);
    return () => {
      document.removeEventListener('keydown', onKeyDown);
      document.removeEventListener('keyup', onKeyUp);
      window.removeEventListener('blur', onBlur);
    };
  }, [accessKeys]);

  const onFocusIn = (event: FocusEvent) => {
    const from = event.relatedTarget;
    if (from instanceof Node && root.current?.contains(from)) return;
    returnTo.current = from instanceof HTMLElement ? from : null;
  };

  const choose = (menu: number, entry: ChoosableEntry) => {
    if (!isEnabledEntry(entry)) return;
    if (entry.kind === 'check' && !entry.closeOnSelect) {
      entry.run();
      return;
    }
    close();
    giveFocusBack(menu);
    entry.run();
  };

  const onButtonKey = (menu: number, event: KeyboardEvent) => {
    const count = latest.current.menus.length;
    const isOpen = latest.current.open === menu;
    switch (event.key) {
      case 'ArrowRight':
      case 'ArrowLeft': {
        event.preventDefault();
        const next = neighbourMenu(count, menu, event.key === 'ArrowRight' ? 1 : -1);
        setRover(next);
        if (latest.current.open !== null) show(next, 'button');
        else buttonOf(next)?.focus();
        return;
      }
      case 'ArrowDown':
      case 'Enter':
      case ' ':
        event.preventDefault();
        if (isOpen) place(menu, 'first');
        else show(menu, 'button');
        return;
      case 'Escape':
        if (isOpen) {
          event.preventDefault();
          event.stopPropagation();
          close();
        } else if (returnTo.current) {
          event.preventDefault();
          giveFocusBack(menu);
        }
        return;
      case 'Tab':
        close();
        return;
    }
  };

  const onMenuKey = (menu: number, event: KeyboardEvent) => {
    const entries = latest.current.menus[menu]?.entries ?? [];
    const at = (event.target as HTMLElement).closest<HTMLElement>('[data-entry]');
    const current = at ? Number(at.dataset.entry) : null;
    const move = (index: number | null) => {
      event.preventDefault();
      event.stopPropagation();
      if (index !== null) place(menu, index);
    };
    switch (event.key) {
      case 'Escape':
        event.preventDefault();
        event.stopPropagation();
        close();
        buttonOf(menu)?.focus();
        return;
      case 'Tab':
        close();
        buttonOf(menu)?.focus();
        return;
      case 'ArrowRight':
      case 'ArrowLeft': {
        event.preventDefault();
        event.stopPropagation();
        const step: Step = event.key === 'ArrowRight' ? 1 : -1;
        show(neighbourMenu(latest.current.menus.length, menu, step), 'first');
        return;
      }
      case 'ArrowDown':
        return move(stepEnabled(entries, current, 1));
      case 'ArrowUp':
        return move(stepEnabled(entries, current, -1));
      case 'Home':
        return move(firstEnabled(entries));
      case 'End':
        return move(lastEnabled(entries));
      // Keys that would edit the plan behind the menu.
      case 'Delete':
      case 'Backspace':
      case 'Insert':
        event.preventDefault();
        event.stopPropagation();
        return;
    }
    if (isPrintableKey(event)) move(typeAhead(entries, current, event.key));
  };

  return (
    <div class="vr-menubar" role="menubar" aria-label="Application" ref={root} onFocusIn={onFocusIn}>
      {menus.map((menu, i) => {
        const isOpen = open === i;
        const tickColumn = menu.entries.some((entry) => entry.kind === 'check');
        return (
          <span class="vr-menubar-slot" key={menu.id}>
            <button
              type="button"
              role="menuitem"
              aria-haspopup="menu"
              aria-expanded={isOpen ? 'true' : 'false'}
              tabIndex={rover === i ? 0 : -1}
              class="vr-menubar-btn"
              data-menu-button={i}
              onClick={() => (isOpen ? close() : show(i, 'button'))}
              onPointerEnter={() => {
                if (latest.current.open !== null && latest.current.open !== i) show(i, 'button');
              }}
              onKeyDown={(event) => onButtonKey(i, event)}
            >
              <MenuLabel label={menu.label} underline={underline && accessKeys} />
              {menu.dot && <span class="vr-menu-dot" aria-hidden="true" />}
            </button>
            {isOpen && (
              <div
                class="vr-menu vr-appmenu"
                role="menu"
                aria-label={menu.label}
                data-menu={i}
                onKeyDown={(event) => onMenuKey(i, event)}
              >
                {menu.entries.map((entry, index) => (
                  <EntryView
                    key={entry.id}
                    entry={entry}
                    index={index}
                    tickColumn={tickColumn}
                    onChoose={(chosen) => choose(i, chosen)}
                  />
                ))}
              </div>
            )}
          </span>
        );
      })}
    </div>
  );
}
