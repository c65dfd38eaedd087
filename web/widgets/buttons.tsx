// Buttons with a state of their own: one that shows its work is under way.
import type { ComponentChildren, JSX } from 'preact';
import { Spinner } from './icons';

export type ButtonTone = 'plain' | 'primary' | 'danger';

export interface ActionButtonProps extends Omit<JSX.HTMLAttributes<HTMLButtonElement>, 'class' | 'size'> {
  tone?: ButtonTone;
  size?: 'regular' | 'large' | 'compact';
  /** Work under way: the button shows a spinner and busyLabel, and cannot be pressed. */
  busy?: boolean;
  busyLabel?: string;
  autofocus?: boolean;
  disabled?: boolean;
  children?: ComponentChildren;
  class?: string;
}

export function buttonClass(
  tone: ButtonTone = 'plain',
  size: 'regular' | 'large' | 'compact' = 'regular',
): string {
  const classes = ['vr-btn'];
  if (tone !== 'plain') classes.push(`vr-btn-${tone}`);
  if (size !== 'regular') classes.push(`vr-btn-${size}`);
  return classes.join(' ');
}

export function ActionButton({
  tone = 'plain',
  size = 'regular',
  busy = false,
  busyLabel,
  autofocus = false,
  disabled = false,
  children,
  class: extra,
  ...rest
}: ActionButtonProps) {
  const focus = autofocus ? { 'data-autofocus': '' } : {};
  return (
    <button
      type="button"
      {...rest}
      {...focus}
      class={extra ? `${buttonClass(tone, size)} ${extra}` : buttonClass(tone, size)}
      disabled={disabled || busy}
      aria-busy={busy ? 'true' : undefined}
    >
      {busy && <Spinner />}
      {busy && busyLabel !== undefined ? busyLabel : children}
    </button>
  );
}
