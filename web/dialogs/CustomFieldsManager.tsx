// The custom fields manager: the plan's own columns, kept in the file as Microsoft
// Project's custom fields, with add, rename and remove. Each action is one edit and can
// be undone; each is tried on the plan first, so a refusal shows at once under the form.
// For a plan linked to a workspace project it also says what the workspace will do, and
// which fields the user's role may not change.
import { useEffect, useId, useRef, useState } from 'preact/hooks';
import type { FieldEditTrial } from '../core/details';
import type { ExtendedAttribute, FieldType } from '../core/plan';
import type { EditOperation } from '../core/session';
import { ActionButton } from '../widgets/buttons';
import { PlusIcon, TrashIcon } from '../widgets/icons';

/** What the manager reads of the open plan and its workspace link, through the core. */
export interface FieldsManagerSource {
  fields: readonly ExtendedAttribute[];
  /** The types with their labels, in the order offered. */
  types: readonly { type: FieldType; label: string }[];
  /** The label of a field's type ("Yes or no"). */
  typeLabel(type: string): string;
  /** The refusal an edit would meet, or null. */
  refusal(trial: FieldEditTrial): string | null;
  /** The question before a field goes. */
  removeQuestion(fieldId: string, wording: { linked: boolean; wasOpened: boolean; shared: boolean }): string;
  /** "Kept in the file as Microsoft Project’s Text3." for a local plan; null when none is left. */
  keptAs(type: FieldType): string | null;
  /** Why the role may not add (no fieldId) or change a field; always null for a local plan. */
  rightsMessage(fieldId?: string): string | null;
  /** The note on workspace fields a Project XML file cannot hold. */
  leftOutNote(names: readonly string[]): string | null;
}

export interface CustomFieldsManagerProps {
  source: FieldsManagerSource;
  onEdit(edit: EditOperation): void;
  /** The plan is linked to a workspace project. */
  linked: boolean;
  /** Workspace fields every project shares (by plan fieldId). */
  sharedFieldIds?: readonly string[];
  /** The fieldIds the plan had when it was opened; null when not known. */
  openedFieldIds?: readonly string[] | null;
  /** The workspace project's fields are not all here. */
  fieldsMissing?: boolean;
  /** Workspace fields a Project XML file cannot hold. */
  fieldsLeftOut?: readonly string[];
}

type Mode =
  | { kind: 'idle' }
  | { kind: 'add' }
  | { kind: 'rename'; fieldId: string }
  | { kind: 'remove'; fieldId: string };

const MAX_NAME = 120;

export function CustomFieldsManager(props: CustomFieldsManagerProps) {
  const { source, onEdit, linked } = props;
  const [mode, setModeState] = useState<Mode>({ kind: 'idle' });
  const [problem, setProblem] = useState<string | null>(null);
  const root = useRef<HTMLDivElement>(null);
  // Where the focus goes back to when a form closes: the button that opened it.
  const returnTo = useRef<string | null>(null);

  const setMode = (next: Mode) => {
    setProblem(null);
    setModeState(next);
  };
  const backToIdle = () => setMode({ kind: 'idle' });
  useEffect(() => {
    if (mode.kind !== 'idle' || !returnTo.current) return;
    // A removed field's buttons are gone: the focus goes to "Add a field" instead.
    const target =
      root.current?.querySelector<HTMLElement>(`[data-return="${CSS.escape(returnTo.current)}"]`) ??
      root.current?.querySelector<HTMLElement>('[data-return="add"]');
    target?.focus();
    returnTo.current = null;
  }, [mode]);
  const open = (next: Mode, from: string) => {
    returnTo.current = from;
    setMode(next);
  };
  const tryEdit = (trial: FieldEditTrial, edit: EditOperation): boolean => {
    const refusal = source.refusal(trial);
    if (refusal) {
      setProblem(refusal);
      return false;
    }
    onEdit(edit);
    return true;
  };
  const addRefusal = linked ? source.rightsMessage() : null;

  return (
    <div class="vr-fields" data-testid="field-manager" ref={root}>
      <p class="vr-form-note">
        {linked
          ? 'A field is a column of your own. Changes here go to Vendrix when you Update, where it checks that you may change this project’s fields.'
          : 'A field is a column of your own. It is saved in the file, so Microsoft Project shows it too.'}
      </p>
      {linked && props.fieldsMissing && (
        <p class="vr-form-note" data-testid="fields-not-downloaded">
          Fields this project already has in Vendrix are not shown here yet. A field you add is created in
          Vendrix when you Update; see it and its values in the web app.
        </p>
      )}
      {linked && !props.fieldsMissing && (props.fieldsLeftOut?.length ?? 0) > 0 && (
        <p class="vr-form-note" data-testid="fields-left-out">
          {source.leftOutNote(props.fieldsLeftOut ?? [])}
        </p>
      )}
      {source.fields.length === 0 && mode.kind !== 'add' && (
        <p class="vr-form-note">This plan has no custom fields yet.</p>
      )}
      <ul class="vr-fields-list" aria-label="Custom fields">
        {source.fields.map((field) => (
          <FieldRow
            key={field.fieldId}
            {...props}
            field={field}
            mode={mode}
            problem={problem}
            onRename={() => open({ kind: 'rename', fieldId: field.fieldId }, `rename-${field.fieldId}`)}
            onRemove={() => open({ kind: 'remove', fieldId: field.fieldId }, `remove-${field.fieldId}`)}
            onIdle={backToIdle}
            tryEdit={(trial, edit) => {
              if (tryEdit(trial, edit)) backToIdle();
            }}
          />
        ))}
      </ul>
      {mode.kind === 'add' ? (
        <AddFieldForm
          source={source}
          linked={linked}
          problem={problem}
          onProblemCleared={() => setProblem(null)}
          onCancel={backToIdle}
          onSubmit={(name, fieldType, choices) => {
            const trial: FieldEditTrial = { kind: 'add', name, fieldType, choices };
            const edit: EditOperation =
              fieldType === 'DROPDOWN'
                ? { type: 'addCustomField', name, fieldType, choices }
                : { type: 'addCustomField', name, fieldType };
            if (tryEdit(trial, edit)) backToIdle();
          }}
        />
      ) : (
        <div class="vr-form-field">
          <div>
            <ActionButton
              data-return="add"
              disabled={addRefusal !== null}
              title={addRefusal ?? undefined}
              onClick={() => open({ kind: 'add' }, 'add')}
            >
              <PlusIcon size={14} />
              Add a field
            </ActionButton>
          </div>
          {addRefusal && (
            <p class="vr-form-note" data-testid="fields-blocked">
              {addRefusal}
            </p>
          )}
        </div>
      )}
    </div>
  );
}

function FieldRow({
  source,
  field,
  mode,
  problem,
  linked,
  sharedFieldIds,
  openedFieldIds,
  onRename,
  onRemove,
  onIdle,
  tryEdit,
}: CustomFieldsManagerProps & {
  field: ExtendedAttribute;
  mode: Mode;
  problem: string | null;
  onRename(): void;
  onRemove(): void;
  onIdle(): void;
  tryEdit(trial: FieldEditTrial, edit: EditOperation): void;
}) {
  const shared = linked && (sharedFieldIds ?? []).includes(field.fieldId);
  const refusal = linked ? source.rightsMessage(field.fieldId) : null;
  const renaming = mode.kind === 'rename' && mode.fieldId === field.fieldId;
  const removing = mode.kind === 'remove' && mode.fieldId === field.fieldId;
  return (
    <li data-testid="field-row">
      <div class="vr-field-line">
        <span class="vr-field-name">{field.name}</span>
        <span class="vr-field-kind">
          {source.typeLabel(field.fieldType)}
          {shared ? ' · shared' : ''}
        </span>
        <ActionButton
          size="compact"
          data-return={`rename-${field.fieldId}`}
          aria-label={`Rename ${field.name}`}
          disabled={refusal !== null}
          title={refusal ?? undefined}
          onClick={onRename}
        >
          Rename
        </ActionButton>
        <button
          type="button"
          class="vr-icon-btn"
          data-return={`remove-${field.fieldId}`}
          aria-label={`Remove ${field.name}`}
          title={refusal ?? 'Remove this field'}
          disabled={refusal !== null}
          onClick={onRemove}
        >
          <TrashIcon />
        </button>
      </div>
      {renaming && (
        <RenameForm
          field={field}
          problem={problem}
          onCancel={onIdle}
          onSubmit={(name) => {
            if (name === field.name.trim()) onIdle();
            else
              tryEdit(
                { kind: 'rename', fieldId: field.fieldId, name },
                { type: 'renameCustomField', fieldId: field.fieldId, name },
              );
          }}
        />
      )}
      {removing && (
        <div
          class="vr-field-confirm"
          role="group"
          aria-label={`Remove ${field.name}?`}
          ref={focusFirstButton}
        >
          <p>
            {source.removeQuestion(field.fieldId, {
              linked,
              wasOpened: openedFieldIds ? openedFieldIds.includes(field.fieldId) : true,
              shared,
            })}
          </p>
          {problem && (
            <p class="vr-form-problem" role="status" data-testid="field-problem">
              {problem}
            </p>
          )}
          <div class="vr-form-row">
            <ActionButton
              tone="danger"
              size="compact"
              onClick={() =>
                tryEdit(
                  { kind: 'remove', fieldId: field.fieldId },
                  { type: 'removeCustomField', fieldId: field.fieldId },
                )
              }
            >
              Remove field
            </ActionButton>
            <ActionButton size="compact" onClick={onIdle}>
              Cancel
            </ActionButton>
          </div>
        </div>
      )}
    </li>
  );
}

/** Focuses an element once it is in the page (forms that open inside an open dialog). */
function focusOnMount(element: HTMLElement | null): void {
  if (element && !element.contains(document.activeElement)) element.focus();
}

function focusFirstButton(element: HTMLElement | null): void {
  focusOnMount(element?.querySelector('button') ?? null);
}

/** Escape inside a form closes the form, not the dialog around it. */
function escapeCloses(onCancel: () => void) {
  return (event: KeyboardEvent) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    onCancel();
  };
}

function RenameForm({
  field,
  problem,
  onCancel,
  onSubmit,
}: {
  field: ExtendedAttribute;
  problem: string | null;
  onCancel(): void;
  onSubmit(name: string): void;
}) {
  const [name, setName] = useState(field.name);
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);
  return (
    <form
      class="vr-form-row"
      onKeyDown={escapeCloses(onCancel)}
      onSubmit={(event) => {
        event.preventDefault();
        onSubmit(name.trim());
      }}
    >
      <input
        ref={input}
        class="vr-field"
        aria-label={`New name for ${field.name}`}
        maxLength={MAX_NAME}
        value={name}
        aria-invalid={problem ? 'true' : undefined}
        onInput={(event) => setName(event.currentTarget.value)}
      />
      <button type="submit" class="vr-btn vr-btn-primary vr-btn-compact">
        Rename
      </button>
      <ActionButton size="compact" onClick={onCancel}>
        Cancel
      </ActionButton>
      {problem && (
        <p class="vr-form-problem vr-form-wide" role="status" data-testid="field-problem">
          {problem}
        </p>
      )}
    </form>
  );
}

function AddFieldForm({
  source,
  linked,
  problem,
  onProblemCleared,
  onCancel,
  onSubmit,
}: {
  source: FieldsManagerSource;
  linked: boolean;
  problem: string | null;
  onProblemCleared(): void;
  onCancel(): void;
  onSubmit(name: string, fieldType: FieldType, choices: string[]): void;
}) {
  const [name, setName] = useState('');
  const [fieldType, setFieldType] = useState<FieldType>('TEXT');
  const [choices, setChoices] = useState('');
  const ids = { name: useId(), type: useId(), choices: useId() };
  const edited = (apply: () => void) => {
    apply();
    onProblemCleared();
  };
  const kept = linked ? null : source.keptAs(fieldType);
  return (
    <form
      class="vr-fields-add"
      data-testid="add-field-form"
      aria-label="Add a field"
      onKeyDown={escapeCloses(onCancel)}
      onSubmit={(event) => {
        event.preventDefault();
        onSubmit(name, fieldType, choices.split('\n'));
      }}
    >
      <div class="vr-form-field">
        <label class="vr-form-label" for={ids.name}>
          Name
        </label>
        <input
          id={ids.name}
          ref={focusOnMount}
          class="vr-field"
          maxLength={MAX_NAME}
          value={name}
          aria-invalid={problem ? 'true' : undefined}
          onInput={(event) => edited(() => setName(event.currentTarget.value))}
        />
      </div>
      <div class="vr-form-field">
        <label class="vr-form-label" for={ids.type}>
          Type
        </label>
        <select
          id={ids.type}
          class="vr-field"
          value={fieldType}
          onChange={(event) => edited(() => setFieldType(event.currentTarget.value as FieldType))}
        >
          {source.types.map((t) => (
            <option key={t.type} value={t.type}>
              {t.label}
            </option>
          ))}
        </select>
      </div>
      {fieldType === 'DROPDOWN' && (
        <div class="vr-form-field">
          <label class="vr-form-label" for={ids.choices}>
            Choices, one per line
          </label>
          <textarea
            id={ids.choices}
            class="vr-field"
            rows={4}
            value={choices}
            onInput={(event) => edited(() => setChoices(event.currentTarget.value))}
          />
        </div>
      )}
      {problem && (
        <p class="vr-form-problem" role="status" data-testid="field-problem">
          {problem}
        </p>
      )}
      {kept && <p class="vr-form-note">{kept}</p>}
      <div class="vr-form-row">
        <button type="submit" class="vr-btn vr-btn-primary">
          Add field
        </button>
        <ActionButton onClick={onCancel}>Cancel</ActionButton>
      </div>
    </form>
  );
}
