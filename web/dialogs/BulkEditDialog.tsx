// Bulk edit: one change to every selected task, applied as one batch so that one Undo takes
// it back. Each field starts at the value the tasks share, or empty with "Mixed"; only the
// fields the user changed are applied, and every other value stays each task's own.
import { useId, useMemo, useState } from 'preact/hooks';
import {
  CLEAR_CONSTRAINT,
  MIXED,
  type BulkApply,
  type BulkFormState,
  type BulkStart,
  type DetailsField,
} from '../core/details';
import type { EditOperation } from '../core/session';
import { ActionButton } from '../widgets/buttons';
import { ModalPanel } from './ModalPanel';
import { FormField, sanitized } from './formFields';

/** What the dialog reads of the open plan, through the core. */
export interface BulkEditSource {
  /** The selection split and the values its tasks share, as the dialog opened. */
  start: BulkStart;
  /** Labels by constraint code, in the order of the codes; the dated ones; those that pin a finish. */
  constraintLabels: Readonly<Record<string, string>>;
  datedConstraints: readonly string[];
  finishConstraints: readonly string[];
  /** An apply: the problems by field, or the batch. */
  apply(form: BulkFormState): BulkApply;
  /** The note on tasks that keep their constraint for want of their own date. */
  constraintSkips(form: BulkFormState): string | null;
  keepNumberChars(text: string): string;
  /** "<n> task" or "<n> tasks". */
  taskCountText(n: number): string;
}

export interface BulkEditDialogProps {
  /** Null: no dialog. */
  source: BulkEditSource | null;
  onApply(batch: EditOperation): void;
  onCancel(): void;
}

export function BulkEditDialog({ source, onApply, onCancel }: BulkEditDialogProps) {
  const n = source ? source.start.tasks.length + source.start.summaries.length : 0;
  return (
    <ModalPanel
      open={source !== null}
      title={source ? `Change ${source.taskCountText(n)}` : ''}
      onClose={onCancel}
      width={560}
      className="vr-bulk"
    >
      {source && <BulkBody source={source} onApply={onApply} onCancel={onCancel} />}
    </ModalPanel>
  );
}

function BulkBody({ source, onApply, onCancel }: BulkEditDialogProps & { source: BulkEditSource }) {
  const { start } = source;
  const [texts, setTexts] = useState<Record<string, string>>(() => startingTexts(start));
  const [touched, setTouched] = useState<ReadonlySet<string>>(new Set());
  const [problems, setProblems] = useState<Record<string, string>>({});
  const ids = {
    duration: useId(),
    start: useId(),
    percent: useId(),
    milestone: useId(),
    ctype: useId(),
    deadline: useId(),
    resources: useId(),
  };

  const n = start.tasks.length + start.summaries.length;
  const allSummaries = start.tasks.length === 0;
  const mixed = (key: string) => start.common[key] === null;
  const untouchedMixed = (key: string) => mixed(key) && !touched.has(key);
  const text = (key: string) => texts[key] ?? '';
  const form: BulkFormState = { texts, touched: [...touched] };

  const change = (key: string, value: string) => {
    setTexts((all) => ({ ...all, [key]: value }));
    setTouched((all) => new Set(all).add(key));
    setProblems((all) => {
      const next = { ...all };
      delete next[key];
      if (key === 'ctype' || key === 'cmode' || key === 'cdate') delete next.constraint;
      return next;
    });
  };
  const apply = () => {
    const answer = source.apply(form);
    if (Object.keys(answer.problems).length > 0) setProblems(answer.problems);
    else if (answer.edit) onApply(answer.edit);
    else onCancel();
  };

  const ctype = text('ctype');
  const dated = source.datedConstraints.includes(ctype);
  const ownSide = source.finishConstraints.includes(ctype) ? 'finish' : 'start';
  const skips = useMemo(
    () => (dated && text('cmode') !== 'one' ? source.constraintSkips(form) : null),
    [texts, touched],
  );
  const milestoneYes = text('milestone') === 'yes';
  const placeholder = (key: string) => (mixed(key) ? MIXED : undefined);

  return (
    <div class="vr-panel-body" data-testid="bulk-edit">
      <p class="vr-form-note">
        Only the fields you change are applied. The others keep each task's own value.
      </p>
      {start.summaryNote && (
        <p class="vr-form-note" data-testid="bulk-summary-note">
          {start.summaryNote}
        </p>
      )}
      <div class="vr-form">
        <FormField label="Duration (working days)" htmlFor={ids.duration} problem={problems.duration}>
          <FormInput
            id={ids.duration}
            value={text('duration')}
            placeholder={placeholder('duration')}
            disabled={allSummaries || milestoneYes}
            autofocus={!(allSummaries || milestoneYes)}
            invalid={!!problems.duration}
            sanitize={source.keepNumberChars}
            onChange={(v) => change('duration', v)}
          />
        </FormField>
        <FormField
          label="Start"
          htmlFor={ids.start}
          problem={problems.start}
          note={untouchedMixed('start') ? MIXED : null}
        >
          <BulkDate
            id={ids.start}
            value={text('start')}
            disabled={allSummaries}
            onChange={(v) => change('start', v)}
          />
        </FormField>
        <FormField label="% complete" htmlFor={ids.percent} problem={problems.percent}>
          <FormInput
            id={ids.percent}
            value={text('percent')}
            placeholder={placeholder('percent')}
            disabled={allSummaries}
            invalid={!!problems.percent}
            sanitize={source.keepNumberChars}
            onChange={(v) => change('percent', v)}
          />
        </FormField>
        <FormField label="Milestone" htmlFor={ids.milestone}>
          <select
            id={ids.milestone}
            class="vr-field"
            value={text('milestone')}
            disabled={allSummaries}
            onChange={(event) => change('milestone', event.currentTarget.value)}
          >
            {mixed('milestone') && <option value="">{MIXED}</option>}
            <option value="yes">Yes</option>
            <option value="no">No</option>
          </select>
        </FormField>
        <FormField label="Constraint" htmlFor={ids.ctype} problem={problems.constraint} wide>
          <div class="vr-form-row">
            <select
              id={ids.ctype}
              class="vr-field"
              value={ctype}
              {...(allSummaries ? { 'data-autofocus': '' } : {})}
              onChange={(event) => change('ctype', event.currentTarget.value)}
            >
              {mixed('ctype') && <option value="">{MIXED}</option>}
              {Object.entries(source.constraintLabels).map(([code, label]) => (
                <option key={code} value={code} disabled={allSummaries && code !== 'ASAP'}>
                  {label}
                </option>
              ))}
              <option value={CLEAR_CONSTRAINT}>Clear constraint</option>
            </select>
            {dated && (
              <select
                class="vr-field"
                aria-label="Constraint date"
                value={text('cmode')}
                onChange={(event) => change('cmode', event.currentTarget.value)}
              >
                <option value="own">
                  {ownSide === 'finish' ? "Each task's own finish" : "Each task's own start"}
                </option>
                <option value="one">One date for all</option>
              </select>
            )}
            {dated && text('cmode') === 'one' && (
              <BulkDate
                value={text('cdate')}
                ariaLabel="Constraint day"
                onChange={(v) => change('cdate', v)}
              />
            )}
          </div>
          {skips && (
            <span class="vr-form-note" data-testid="bulk-constraint-skips">
              {skips}
            </span>
          )}
        </FormField>
        <FormField
          label="Deadline"
          htmlFor={ids.deadline}
          problem={problems.deadline}
          note={untouchedMixed('deadline') ? MIXED : null}
        >
          <div class="vr-form-row">
            <BulkDate id={ids.deadline} value={text('deadline')} onChange={(v) => change('deadline', v)} />
            <ActionButton
              size="compact"
              disabled={text('deadline') === '' && !mixed('deadline')}
              onClick={() => change('deadline', '')}
            >
              Clear
            </ActionButton>
          </div>
        </FormField>
        <FormField label="Resources (separate names with commas)" htmlFor={ids.resources} wide>
          <FormInput
            id={ids.resources}
            value={text('resources')}
            placeholder={placeholder('resources')}
            disabled={allSummaries}
            invalid={false}
            onChange={(v) => change('resources', v)}
          />
        </FormField>
      </div>
      {start.customFields.length > 0 && (
        <section class="vr-form-section" aria-label="Custom fields">
          <div class="vr-form-section-head">
            <span>Custom fields</span>
          </div>
          <div class="vr-form">
            {start.customFields.map((field) => (
              <BulkCustomField
                key={field.fieldId}
                field={field}
                value={text(`cf:${field.fieldId}`)}
                mixed={mixed(`cf:${field.fieldId}`)}
                untouched={!touched.has(`cf:${field.fieldId}`)}
                problem={problems[`cf:${field.fieldId}`]}
                keepNumberChars={source.keepNumberChars}
                onChange={(v) => change(`cf:${field.fieldId}`, v)}
              />
            ))}
          </div>
        </section>
      )}
      <p class="vr-form-note">Applied as one change, so one Undo puts every task back.</p>
      <div class="vr-panel-actions">
        <ActionButton onClick={onCancel}>Cancel</ActionButton>
        <ActionButton tone="primary" disabled={touched.size === 0} onClick={apply}>
          Apply to {source.taskCountText(n)}
        </ActionButton>
      </div>
    </div>
  );
}

/** Each field's text starts at the shared value, empty when mixed. */
function startingTexts(start: BulkStart): Record<string, string> {
  const texts: Record<string, string> = { cmode: start.cmode };
  for (const [key, value] of Object.entries(start.common)) texts[key] = value ?? '';
  return texts;
}

/**
 * A date field of the form: its text is what the field holds ("" until a whole date is in
 * it). Empty, it shows no date while it is not being typed in (see "data-empty").
 */
function BulkDate(props: {
  id?: string;
  value: string;
  ariaLabel?: string;
  disabled?: boolean;
  onChange(value: string): void;
}) {
  return (
    <input
      id={props.id}
      type="date"
      class="vr-field"
      min="1970-01-01"
      value={props.value}
      data-empty={props.value === '' ? '' : undefined}
      aria-label={props.ariaLabel}
      disabled={props.disabled}
      onInput={(event) => props.onChange(event.currentTarget.value)}
    />
  );
}

function BulkCustomField({
  field,
  value,
  mixed,
  untouched,
  problem,
  keepNumberChars,
  onChange,
}: {
  field: DetailsField;
  value: string;
  mixed: boolean;
  untouched: boolean;
  problem?: string;
  keepNumberChars(text: string): string;
  onChange(value: string): void;
}) {
  const id = useId();
  // A check box's empty entry says "Mixed" while the tasks differ; a choice list's until it is touched.
  const emptyLabel = mixed && (untouched || field.fieldType === 'CHECKBOX') ? MIXED : '';
  if (field.choices.length > 0 || field.fieldType === 'CHECKBOX') {
    const choices = field.choices.length > 0 ? field.choices : ['Yes', 'No'];
    const extra = value && !choices.includes(value) ? [value] : [];
    return (
      <FormField label={field.name} htmlFor={id} problem={problem}>
        <select
          id={id}
          class="vr-field"
          value={value}
          onChange={(event) => onChange(event.currentTarget.value)}
        >
          <option value="">{emptyLabel}</option>
          {[...extra, ...choices].map((choice) => (
            <option key={choice} value={choice}>
              {choice}
            </option>
          ))}
        </select>
      </FormField>
    );
  }
  if (field.fieldType === 'DATE') {
    return (
      <FormField label={field.name} htmlFor={id} problem={problem}>
        <div class="vr-form-row">
          <BulkDate id={id} value={value} onChange={onChange} />
          <ActionButton size="compact" disabled={value === '' && !mixed} onClick={() => onChange('')}>
            Clear
          </ActionButton>
        </div>
      </FormField>
    );
  }
  return (
    <FormField label={field.name} htmlFor={id} problem={problem}>
      <FormInput
        id={id}
        value={value}
        placeholder={mixed ? MIXED : undefined}
        invalid={!!problem}
        sanitize={field.fieldType === 'NUMBER' ? keepNumberChars : undefined}
        onChange={onChange}
      />
    </FormField>
  );
}

/** A text field of the form; a number field keeps only number characters as they are typed. */
function FormInput(props: {
  id: string;
  value: string;
  placeholder?: string;
  disabled?: boolean;
  autofocus?: boolean;
  invalid: boolean;
  sanitize?: (text: string) => string;
  onChange(value: string): void;
}) {
  const { sanitize } = props;
  return (
    <input
      id={props.id}
      class="vr-field"
      inputMode={sanitize ? 'decimal' : undefined}
      value={props.value}
      placeholder={props.placeholder}
      disabled={props.disabled}
      {...(props.autofocus ? { 'data-autofocus': '' } : {})}
      aria-invalid={props.invalid ? 'true' : undefined}
      spellcheck={false}
      onInput={(event) =>
        props.onChange(sanitize ? sanitized(event.currentTarget, sanitize) : event.currentTarget.value)
      }
    />
  );
}
