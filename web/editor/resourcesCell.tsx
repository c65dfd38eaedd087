// The Resource names cell: a combo box whose list assigns and unassigns the
// plan's resources, and offers to create one that does not exist yet.
import { useLayoutEffect, useEffect, useRef, useState } from 'preact/hooks';
import { useCellContext } from './cells';
import { ChooserButton, moveOnKey, stop } from './cellParts';
import { resourcePickerOptions, splitResourceNames, type PickerOption } from '../core/views';
import { placeBelow, Popup } from './popups';

export function ResourcesCombo({
  uid,
  rowNumber,
  value,
  initiallyOpen,
}: {
  uid: string;
  rowNumber: string;
  value: string;
  /** The list opens with the field. */
  initiallyOpen?: boolean;
}) {
  const ctx = useCellContext();
  const field = useRef<HTMLInputElement>(null);
  const cell = useRef<HTMLSpanElement>(null);
  const [text, setText] = useState(value);
  const [open, setOpen] = useState(false);
  const [filtering, setFiltering] = useState(false);
  const [active, setActive] = useState(0);
  const typed = useRef(false);
  const escaped = useRef(false);
  useEffect(() => {
    if (!typed.current) setText(value);
  }, [value]);
  // The field exists only while its cell is edited: it takes the focus as it mounts.
  useLayoutEffect(() => {
    field.current?.focus();
    field.current?.select();
    if (initiallyOpen) setOpen(true);
  }, []);

  const names = (value: string) => splitResourceNames(ctx.core, value);
  // The list, and what it offers, are worked out only while it shows.
  const pieces = open ? text.split(/[,;]/) : [];
  const filterText = filtering ? (pieces[pieces.length - 1] ?? '').trim() : '';
  const chosen = !open ? [] : filtering ? names(pieces.slice(0, -1).join(',')) : names(text);
  const options = open ? resourcePickerOptions(ctx.core, ctx.resources, chosen, filterText) : [];
  const listId = `vr-respick-${uid}`;

  const commit = (names: string[]) => {
    typed.current = false;
    const joined = names.join(', ');
    setText(joined);
    if (joined !== value) ctx.onEdit({ type: 'setTaskResources', uid, names });
  };
  const pick = (option: PickerOption) => {
    const key = option.name.trim().toLowerCase();
    const rest = chosen.filter((n) => n.trim().toLowerCase() !== key);
    const assigned = option.kind === 'resource' && option.assigned;
    commit(assigned ? rest : [...rest, option.name]);
    setFiltering(false);
    setActive(0);
    setTimeout(() => field.current?.focus());
  };
  const onKeyDown = (event: KeyboardEvent) => {
    const el = event.currentTarget as HTMLInputElement;
    if (open) {
      if (event.key === 'ArrowDown') setActive((i) => Math.min(options.length - 1, i + 1));
      else if (event.key === 'ArrowUp') setActive((i) => Math.max(0, i - 1));
      else if (event.key === 'Enter') {
        const option = options[active];
        if (option && filtering) pick(option);
        else if (option && !filtering && active >= 0) pick(option);
        else {
          commit(names(text));
          setOpen(false);
        }
      } else if (event.key === 'Escape') setOpen(false);
      else return;
      event.preventDefault();
      event.stopPropagation();
      return;
    }
    if (event.key === 'ArrowDown' && !event.altKey && !event.ctrlKey && !event.shiftKey) {
      event.preventDefault();
      event.stopPropagation();
      setFiltering(false);
      setActive(0);
      setOpen(true);
      return;
    }
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      escaped.current = true;
      typed.current = false;
      setText(value);
      el.blur();
      return;
    }
    moveOnKey(event, true, () => {
      if (typed.current) commit(names(el.value));
    });
  };
  const onBlur = (event: FocusEvent) => {
    const next = event.relatedTarget as Node | null;
    if (next && document.getElementById(listId)?.contains(next)) return;
    if (escaped.current) {
      escaped.current = false;
      return;
    }
    setOpen(false);
    if (typed.current) commit(names(field.current!.value));
  };
  return (
    <span class="vr-res-cell" ref={cell}>
      <input
        ref={field}
        class="vr-cell-input"
        role="combobox"
        aria-label={`Resources of task ${rowNumber}`}
        aria-expanded={open}
        aria-controls={listId}
        aria-autocomplete="list"
        aria-activedescendant={open && options[active] ? `${listId}-opt-${active}` : undefined}
        spellcheck={false}
        autocomplete="off"
        value={text}
        onInput={(e) => {
          typed.current = true;
          setText((e.currentTarget as HTMLInputElement).value);
          setFiltering(true);
          setActive(0);
          setOpen(true);
        }}
        onFocus={() => ctx.onSelect(uid)}
        onBlur={onBlur}
        onKeyDown={onKeyDown}
        onClick={stop}
        onDblClick={stop}
      />
      <ChooserButton
        label={`Choose resources for task ${rowNumber}`}
        title="Choose resources"
        popup="listbox"
        open={open}
        onChoose={() => {
          if (open) setOpen(false);
          else {
            setFiltering(false);
            setActive(0);
            setOpen(true);
            field.current?.focus();
          }
        }}
      >
        <svg width="12" height="12" viewBox="0 0 16 16" aria-hidden="true" class="vr-icon">
          <path d="M4 6l4 4 4-4" />
        </svg>
      </ChooserButton>
      {open && cell.current && (
        <ResourcePickerList
          id={listId}
          anchor={cell.current}
          label={`Resources for task ${rowNumber}`}
          options={options}
          activeIndex={active}
          onHover={setActive}
          onPick={pick}
          onClose={() => setOpen(false)}
        />
      )}
    </span>
  );
}

function ResourcePickerList(props: {
  id: string;
  anchor: HTMLElement;
  label: string;
  options: PickerOption[];
  activeIndex: number;
  onHover(index: number): void;
  onPick(option: PickerOption): void;
  onClose(): void;
}) {
  const ref = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number; width: number } | null>(null);
  useLayoutEffect(() => {
    const position = () => {
      const a = props.anchor.getBoundingClientRect();
      if (a.bottom < 0 || a.top > window.innerHeight) {
        props.onClose();
        return;
      }
      const el = ref.current!;
      const width = Math.max(a.width, el.offsetWidth);
      setPlace({ ...placeBelow(a, width, el.offsetHeight, 4), width });
    };
    position();
    const onScroll = (e: Event) => {
      if (!ref.current?.contains(e.target as Node)) position();
    };
    const onPress = (e: PointerEvent) => {
      const t = e.target as Node;
      if (!ref.current?.contains(t) && !props.anchor.contains(t)) props.onClose();
    };
    window.addEventListener('resize', position);
    window.addEventListener('scroll', onScroll, true);
    window.addEventListener('pointerdown', onPress, true);
    return () => {
      window.removeEventListener('resize', position);
      window.removeEventListener('scroll', onScroll, true);
      window.removeEventListener('pointerdown', onPress, true);
    };
  }, []);
  useEffect(() => {
    ref.current
      ?.querySelector(`#${CSS.escape(`${props.id}-opt-${props.activeIndex}`)}`)
      ?.scrollIntoView({ block: 'nearest' });
  }, [props.activeIndex]);
  return (
    <Popup near={props.anchor}>
      <div
        ref={ref}
        id={props.id}
        class="vr-respick"
        data-cell-popup=""
        role="listbox"
        aria-multiselectable="true"
        aria-label={props.label}
        data-testid="resource-picker"
        style={{
          left: `${place?.left ?? 0}px`,
          top: `${place?.top ?? 0}px`,
          minWidth: `${place?.width ?? 0}px`,
          visibility: place ? 'visible' : 'hidden',
        }}
        onPointerDown={(e) => e.preventDefault()}
      >
        {props.options.length === 0 && (
          <div class="vr-respick-empty">This plan has no resources yet. Type a name to add one.</div>
        )}
        {props.options.map((option, i) => (
          <div
            key={`${option.kind}:${option.name}`}
            id={`${props.id}-opt-${i}`}
            role="option"
            aria-selected={option.kind === 'resource' && option.assigned}
            class={`vr-respick-opt${i === props.activeIndex ? ' vr-active' : ''}${option.kind === 'create' ? ' vr-create' : ''}`}
            onPointerEnter={() => props.onHover(i)}
            onClick={() => props.onPick(option)}
          >
            <span class="vr-respick-mark">{option.kind === 'create' ? '+' : option.assigned ? '✓' : ''}</span>
            <span>{option.kind === 'create' ? `Create “${option.name}”` : option.name}</span>
          </div>
        ))}
      </div>
    </Popup>
  );
}
