// The info line after a date edit: a typed day that is not a working day names where the
// task lands instead; once the plan has moved, a predecessor that kept the typed date from
// taking effect is named instead.
import { useEffect, useRef, useState } from 'preact/hooks';
import { blockedDateHint, nonWorkingDayHint } from '../../core/details';
import type { EditOperation, EditSessionHandle } from '../../core/session';

export interface EditHints {
  /** The hint to show, or null. */
  text: string | null;
  /** Called with every edit before it is sent: the hint of this edit replaces the last. */
  before(edit: EditOperation): void;
  clear(): void;
}

interface TypedDate {
  uid: string;
  field: 'start' | 'finish';
  typed: string;
  plan: unknown;
}

export function useEditHints(session: EditSessionHandle, locale?: string): EditHints {
  const [text, setText] = useState<string | null>(null);
  const typed = useRef<TypedDate | null>(null);

  // Once the session holds the plan the typed date made, see whether it took effect.
  useEffect(() => {
    const pending = typed.current;
    if (!pending || pending.plan === session.plan) return;
    typed.current = null;
    const blocked = blockedDateHint(session.plan, pending.uid, pending.field, pending.typed, locale);
    if (blocked) setText(blocked);
  }, [session.plan]);

  return {
    text,
    before(edit) {
      const date = edit.type === 'setStart' || edit.type === 'setFinish' ? edit : null;
      // Only a typed date has a hint: a batch of thousands of edits is not sent to look for one.
      setText(date ? nonWorkingDayHint(session.plan, date, locale) : null);
      typed.current = date && {
        uid: date.uid,
        field: date.type === 'setStart' ? 'start' : 'finish',
        typed: date.date,
        plan: session.plan,
      };
    },
    clear: () => setText(null),
  };
}
