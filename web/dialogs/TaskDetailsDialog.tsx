// Task details: one task's milestone flag, constraint, deadline, notes, resources and
// custom fields, and in plain sentences why it has its dates. Every change is sent at once,
// so the plan reschedules while the dialog is open; Cancel takes them all back. Notes and
// text fields keep drafts that are sent when they are left, or as the dialog closes unless
// it was cancelled.
import { useId, useMemo, useRef } from 'preact/hooks';
import type {
  DetailsCommitRequest,
  DetailsField,
  FieldCommit,
  TaskDetails,
  WhyTheseDates,
} from '../core/details';
import type { EditOperation } from '../core/session';
import { ActionButton } from '../widgets/buttons';
import { ModalPanel } from './ModalPanel';
import {
  CloseFlushContext,
  createCloseFlush,
  DateField,
  DetailsTextField,
  FormField,
  useDraft,
  useFlushOnClose,
} from './formFields';

/** What the dialog reads of the open plan, through the core. */
export interface TaskDetailsSource {
  details: TaskDetails;
  /** What committing a value in a field sends, or the problem it meets. */
  commit(request: DetailsCommitRequest): FieldCommit;
  /** Labels by constraint code, in the order of the codes. */
  constraintLabels: Readonly<Record<string, string>>;
  /** The codes that carry a date. */
  datedConstraints: readonly string[];
  /** Typing in a number field keeps only number characters. */
  keepNumberChars(text: string): string;
}

export interface TaskDetailsDialogProps {
  /** Null: no dialog. */
  source: TaskDetailsSource | null;
  /** The session's refusal of the last edit, shown as a status line. */
  refusal: string | null;
  onEdit(edit: EditOperation): void;
  onClose(): void;
  /** With it the dialog offers Cancel, which takes every change back. */
  onCancel?: () => void;
  /** With it the custom fields section links to the fields manager. */
  onManageFields?: () => void;
}

export function TaskDetailsDialog(props: TaskDetailsDialogProps) {
  const { source, onClose } = props;
  const uid = source?.details.task.uid ?? null;
  const flush = useMemo(() => createCloseFlush(), []);
  // Set by Cancel; a dialog for another task starts afresh.
  const cancelled = useRef(false);
  const shownUid = useRef(uid);
  if (shownUid.current !== uid) {
    shownUid.current = uid;
    cancelled.current = false;
  }
  const close = () => {
    if (!cancelled.current) flush.flushAll();
    onClose();
  };
  return (
    <ModalPanel open={source !== null} title="Task details" onClose={close}>
      {source && (
        <CloseFlushContext.Provider value={flush}>
          <DetailsBody
            key={source.details.task.uid}
            {...props}
            source={source}
            onDone={close}
            onCancelled={() => {
              cancelled.current = true;
              props.onCancel?.();
            }}
          />
        </CloseFlushContext.Provider>
      )}
    </ModalPanel>
  );
}

function DetailsBody({
  source,
  refusal,
  onEdit,
  onCancel,
  onManageFields,
  onDone,
  onCancelled,
}: TaskDetailsDialogProps & { source: TaskDetailsSource; onDone(): void; onCancelled(): void }) {
  const { details } = source;
  const { task, summary } = details;
  const ids = { constraint: useId(), deadline: useId(), notes: useId() };

  const send = (commit: FieldCommit) => {
    if (commit.edit) onEdit(commit.edit);
    return commit.problem;
  };
  const commit = (request: DetailsCommitRequest) => send(source.commit(request));

  const constraintType = task.constraintType ?? 'ASAP';
  const dated = source.datedConstraints.includes(constraintType);
  const constraintDate = task.constraintDate?.slice(0, 10) ?? '';
  const deadline = task.deadline?.slice(0, 10) ?? '';

  return (
    <div class="vr-panel-body vr-details" data-testid="task-details">
      <h3 class="vr-details-name">{task.name}</h3>
      {details.why && <WhyTheseDatesSection why={details.why} />}
      <div class="vr-form">
        <label class="vr-check vr-form-wide">
          <input
            type="checkbox"
            checked={task.isMilestone}
            disabled={summary}
            onChange={(event) =>
              onEdit({ type: 'setMilestone', uid: task.uid, isMilestone: event.currentTarget.checked })
            }
          />
          Milestone
        </label>
        <div class="vr-form-field">
          <label class="vr-form-label" for={ids.constraint}>
            Constraint
          </label>
          <select
            id={ids.constraint}
            class="vr-field"
            value={constraintType}
            disabled={summary}
            {...(summary ? {} : { 'data-autofocus': '' })}
            onChange={(event) => commit({ field: 'constraintType', value: event.currentTarget.value })}
          >
            {Object.entries(source.constraintLabels).map(([code, label]) => (
              <option key={code} value={code}>
                {label}
              </option>
            ))}
          </select>
          {dated && (
            <DateField
              value={constraintDate}
              ariaLabel="Constraint date"
              disabled={summary}
              onDate={(value) => {
                if (value) commit({ field: 'constraintDate', value, shownType: constraintType });
              }}
            />
          )}
        </div>
        <FormField label="Deadline" htmlFor={ids.deadline}>
          <div class="vr-form-row">
            <DateField
              id={ids.deadline}
              value={deadline}
              onDate={(value) => commit({ field: 'deadline', value })}
            />
            <ActionButton
              size="compact"
              disabled={deadline === ''}
              onClick={() => commit({ field: 'deadline', value: '' })}
            >
              Clear
            </ActionButton>
          </div>
        </FormField>
        <NotesField id={ids.notes} notes={task.notes ?? ''} commit={commit} />
        <DetailsTextField
          wide
          label="Resources (separate names with commas)"
          value={details.resourceNames}
          commit={(text) => commit({ field: 'resources', value: text, shown: details.resourceNames })}
        />
      </div>
      {(details.customFields.length > 0 || onManageFields) && (
        <CustomFieldsSection
          fields={details.customFields}
          commit={commit}
          keepNumberChars={source.keepNumberChars}
          onManageFields={onManageFields}
        />
      )}
      {summary && (
        <p class="vr-form-note">
          A summary task's dates come from its subtasks, so its constraint and the milestone flag are set on
          those.
        </p>
      )}
      {refusal && (
        <p class="vr-status-line" data-tone="error" role="status">
          {refusal}
        </p>
      )}
      <p class="vr-form-note">
        {onCancel
          ? 'Each change reschedules the plan as you make it. Cancel puts them all back.'
          : 'Each change reschedules the plan and can be undone.'}
      </p>
      <div class="vr-panel-actions">
        {onCancel && <ActionButton onClick={onCancelled}>Cancel</ActionButton>}
        <ActionButton tone="primary" onClick={onDone}>
          Done
        </ActionButton>
      </div>
    </div>
  );
}

function NotesField({
  id,
  notes,
  commit,
}: {
  id: string;
  notes: string;
  commit(request: DetailsCommitRequest): string | null;
}) {
  const draft = useDraft(notes);
  const save = () => {
    const typed = draft.latest();
    if (draft.wasSent(typed)) return;
    draft.markSent(typed);
    commit({ field: 'notes', value: typed });
  };
  useFlushOnClose(save);
  return (
    <FormField label="Notes (description)" htmlFor={id} wide>
      <textarea
        id={id}
        class="vr-field"
        rows={5}
        value={draft.text}
        onInput={(event) => draft.set(event.currentTarget.value)}
        onBlur={save}
      />
    </FormField>
  );
}

function CustomFieldsSection({
  fields,
  commit,
  keepNumberChars,
  onManageFields,
}: {
  fields: readonly DetailsField[];
  commit(request: DetailsCommitRequest): string | null;
  keepNumberChars(text: string): string;
  onManageFields?: () => void;
}) {
  return (
    <section class="vr-form-section" data-testid="details-custom-fields" aria-label="Custom fields">
      <div class="vr-form-section-head">
        <span>Custom fields</span>
        {onManageFields && (
          <button type="button" class="vr-link-btn" onClick={onManageFields}>
            {fields.length > 0 ? 'Add, rename or remove fields' : 'Add a field'}
          </button>
        )}
      </div>
      {fields.length === 0 && <p class="vr-form-note">This plan has no custom fields yet.</p>}
      {fields.length > 0 && (
        <div class="vr-form">
          {fields.map((field) => (
            <CustomFieldInput
              key={field.fieldId}
              field={field}
              commit={(value) => commit({ field: `cf:${field.fieldId}`, value })}
              keepNumberChars={keepNumberChars}
            />
          ))}
        </div>
      )}
    </section>
  );
}

function CustomFieldInput({
  field,
  commit,
  keepNumberChars,
}: {
  field: DetailsField;
  commit(value: string): string | null;
  keepNumberChars(text: string): string;
}) {
  const id = useId();
  const { value } = field;
  if (field.choices.length > 0) {
    const extra = value && !field.choices.includes(value) ? [value] : [];
    return (
      <FormField label={field.name} htmlFor={id}>
        <select
          id={id}
          class="vr-field"
          value={value}
          onChange={(event) => commit(event.currentTarget.value)}
        >
          {['', ...extra, ...field.choices].map((choice) => (
            <option key={choice} value={choice}>
              {choice}
            </option>
          ))}
        </select>
      </FormField>
    );
  }
  switch (field.fieldType) {
    case 'CHECKBOX':
      return (
        <label class="vr-check">
          <input
            type="checkbox"
            checked={field.checked}
            onChange={(event) => commit(event.currentTarget.checked ? 'Yes' : 'No')}
          />
          {field.name}
        </label>
      );
    case 'DATE':
      return (
        <FormField label={field.name} htmlFor={id}>
          <div class="vr-form-row">
            <DateField id={id} value={value.slice(0, 10)} onDate={(date) => commit(date)} />
            <ActionButton size="compact" disabled={value === ''} onClick={() => commit('')}>
              Clear
            </ActionButton>
          </div>
        </FormField>
      );
    case 'NUMBER':
      return (
        <DetailsTextField
          label={field.name}
          value={value}
          inputMode="decimal"
          sanitize={keepNumberChars}
          commit={commit}
        />
      );
    default:
      return <DetailsTextField label={field.name} value={value} commit={commit} />;
  }
}

/** The explanation section: the reason, the predecessors, what slips with it, its deadline, its calendar. */
export function WhyTheseDatesSection({ why }: { why: WhyTheseDates }) {
  return (
    <section class="vr-why" aria-label="Why these dates" data-testid="why-these-dates">
      <h4 class="vr-why-head">Why these dates</h4>
      <p>{why.reason}</p>
      {why.predecessors.length > 0 && (
        <ul class="vr-why-links" aria-label="Predecessors">
          {why.predecessors.map((line, i) => (
            <li key={i} class={line.driving ? 'vr-why-driving' : undefined}>
              <span>{line.phrase}</span>
              <span>{line.effect}</span>
            </li>
          ))}
        </ul>
      )}
      {why.slip && <p>{why.slip}</p>}
      {why.deadline && (
        <p
          class={why.finishesLate ? 'vr-why-warning' : undefined}
          role={why.finishesLate ? 'alert' : undefined}
        >
          {why.deadline}
        </p>
      )}
      {why.calendar && <p class="vr-small">{why.calendar}</p>}
    </section>
  );
}
