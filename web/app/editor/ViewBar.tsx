// The editor's view bar: the menu bar, which view shows, the find box with what it and the
// filters keep, the timeline's scale and zoom, whether the plan is saved, and its health.
import type { RefObject } from 'preact';
import type { FullScreen } from '../../commands/fullScreen';
import { editorCommands, type EditorCommandContext, type EditorView } from '../../commands/editorCommands';
import type { OpenDocument } from '../../document/appState';
import type { ScheduleController } from '../../document/controller';
import { HealthButton } from '../../menus/HealthButton';
import { MenuBar } from '../../menus/MenuBar';
import type { Menu } from '../../menus/menuModel';
import { TaskFilterPopover, type PhaseOption, type ResourceOption } from '../../menus/TaskFilterPopover';
import {
  stepZoom,
  timelineScaleConfig,
  timelineScales,
  ZOOM_MAX_PX,
  ZOOM_MIN_PX,
  type SortState,
  type TaskFilter,
  type TimelineScale,
} from '../../editor/standIns';
import type { HostPlatform } from '../../platform/platform';
import {
  CloseIcon,
  ExitFullScreenIcon,
  SaveIcon,
  SearchIcon,
  Spinner,
  ZoomInIcon,
  ZoomOutIcon,
} from '../../widgets/icons';
import {
  columnFilterCountText,
  findCountText,
  resourceFilterCountText,
  saveIndicator,
  taskFilterCountText,
} from './editorTexts';

export const editorViews: readonly { id: EditorView; label: string; title: string }[] = [
  { id: 'gantt', label: 'Gantt', title: 'The task table beside the chart' },
  { id: 'taskSheet', label: 'Task sheet', title: 'The task table on its own, with every task in it' },
  {
    id: 'resourceSheet',
    label: 'Resource sheet',
    title: 'The resources this file names, and the tasks each one is on',
  },
];

/** What the task filter offers for this plan. */
export interface FilterChoices {
  phases: readonly PhaseOption[];
  depth: number;
  resources: readonly ResourceOption[];
}

export interface ViewBarProps {
  menus: readonly Menu[];
  view: EditorView;
  onView(view: EditorView): void;
  find: string;
  onFind(text: string): void;
  findBox: RefObject<HTMLInputElement>;
  counts: {
    resourceCount: number | null;
    filterCount: number | null;
    findCount: number | null;
    columnCount: number | null;
  };
  /** On the resource sheet: "<n> resources". */
  resourceCount: string;
  onClearTaskFilter(): void;
  onClearColumnFilters(): void;
  sort: SortState;
  onClearSort(): void;
  choices: FilterChoices;
  taskFilter: TaskFilter;
  onTaskFilter(filter: TaskFilter): void;
  resourceUid: string;
  onResource(uid: string): void;
  scale: TimelineScale;
  onScale(scale: TimelineScale): void;
  zoom: number | null;
  onZoom(width: number): void;
  fullScreen: FullScreen;
  doc: OpenDocument;
  ctl: ScheduleController;
  commands: EditorCommandContext;
  platform: HostPlatform;
  /** A recovery copy waits and its question was put off: the bar offers it again. */
  recoveryWaiting: boolean;
  /** What the last export did ("Exported plan.pdf"), for a few seconds. */
  exportState?: string | null;
  /** The health check is running. */
  healthBusy: boolean;
}

function Segmented<T extends string>({
  label,
  options,
  value,
  onChange,
}: {
  label: string;
  options: readonly { id: T; label: string; title?: string }[];
  value: T;
  onChange(value: T): void;
}) {
  return (
    <div class="vr-seg" role="group" aria-label={label}>
      {options.map((option) => (
        <button
          type="button"
          key={option.id}
          aria-pressed={option.id === value ? 'true' : 'false'}
          title={option.title}
          onClick={() => onChange(option.id)}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}

function FindBox({ find, onFind, findBox }: Pick<ViewBarProps, 'find' | 'onFind' | 'findBox'>) {
  return (
    <div class="vr-find">
      <SearchIcon />
      <input
        ref={findBox}
        class="vr-field"
        type="search"
        placeholder="Find a task"
        aria-label="Find a task by name"
        title="Find a task by name (Ctrl+F)"
        value={find}
        onInput={(event) => onFind((event.currentTarget as HTMLInputElement).value)}
        onKeyDown={(event) => {
          if (event.key === 'Escape' && find !== '') {
            event.preventDefault();
            onFind('');
          }
        }}
      />
      {find !== '' && (
        <button
          type="button"
          class="vr-icon-btn vr-find-clear"
          aria-label="Clear the search"
          title="Clear the search"
          onClick={() => onFind('')}
        >
          <CloseIcon size={14} />
        </button>
      )}
    </div>
  );
}

function Counts(props: ViewBarProps) {
  const { counts, sort } = props;
  const sortLabel = sort ? sort.key : '';
  return (
    <>
      {counts.resourceCount !== null && (
        <span class="vr-small">{resourceFilterCountText(counts.resourceCount)}</span>
      )}
      {counts.findCount !== null && <span class="vr-small">{findCountText(counts.findCount)}</span>}
      {counts.filterCount !== null && (
        <>
          <span class="vr-small">{taskFilterCountText(counts.filterCount)}</span>
          <button type="button" class="vr-link-btn vr-small" onClick={props.onClearTaskFilter}>
            Clear the filter
          </button>
        </>
      )}
      {counts.columnCount !== null && (
        <>
          <span class="vr-small">{columnFilterCountText(counts.columnCount)}</span>
          <button type="button" class="vr-link-btn vr-small" onClick={props.onClearColumnFilters}>
            Clear filters
          </button>
        </>
      )}
      {sort && (
        <>
          <span class="vr-small">{`Sorted by ${sortLabel}, ${sort.order === 'asc' ? 'ascending' : 'descending'}`}</span>
          <button type="button" class="vr-link-btn vr-small" onClick={props.onClearSort}>
            Clear sort
          </button>
        </>
      )}
    </>
  );
}

function ZoomGroup({ scale, zoom, onZoom }: Pick<ViewBarProps, 'scale' | 'zoom' | 'onZoom'>) {
  const width = zoom ?? timelineScaleConfig(scale).cellWidth;
  return (
    <div class="vr-zoom" role="group" aria-label="Zoom">
      <button
        type="button"
        class="vr-icon-btn"
        aria-label="Zoom out"
        title="Zoom out"
        disabled={width <= ZOOM_MIN_PX}
        onClick={() => onZoom(stepZoom(width, 'out'))}
      >
        <ZoomOutIcon />
      </button>
      <span class="vr-zoom-readout" title="Width of one timeline column">{`${width} px`}</span>
      <button
        type="button"
        class="vr-icon-btn"
        aria-label="Zoom in"
        title="Zoom in"
        disabled={width >= ZOOM_MAX_PX}
        onClick={() => onZoom(stepZoom(width, 'in'))}
      >
        <ZoomInIcon />
      </button>
    </div>
  );
}

function SaveState({
  ctl,
  doc,
  platform,
  dirty,
}: {
  ctl: ScheduleController;
  doc: OpenDocument;
  platform: HostPlatform;
  dirty: boolean;
}) {
  const indicator = saveIndicator(
    ctl.saveState,
    dirty,
    doc.lastSavedAt,
    editorCommands.shortcut('save', platform),
  );
  const tone = { saving: '', failed: 'vr-savefail', dirty: 'vr-dirty', saved: 'vr-saved', clean: '' }[
    indicator.tone
  ];
  return (
    <span class={`vr-save-state ${tone}`} title={indicator.title} data-testid="save-state" role="status">
      {indicator.tone === 'saving' ? <Spinner /> : <span class="vr-dot" aria-hidden="true" />}
      <span class={indicator.quiet ? 'vr-sr-only' : undefined}>{indicator.text}</span>
    </span>
  );
}

export function ViewBar(props: ViewBarProps) {
  const { view, doc, ctl, commands, fullScreen, platform } = props;
  const table = view === 'gantt' || view === 'taskSheet';
  return (
    <div class="vr-viewbar" data-testid="view-bar">
      <MenuBar menus={props.menus} accessKeys={platform !== 'macos'} />
      <Segmented label="Views" options={editorViews} value={view} onChange={props.onView} />
      {table && <FindBox find={props.find} onFind={props.onFind} findBox={props.findBox} />}
      {table && <Counts {...props} />}
      {view === 'resourceSheet' && (
        <span class="vr-small" data-testid="resource-count">
          {props.resourceCount}
        </span>
      )}
      <span class="vr-viewbar-spacer" />
      {props.exportState && (
        <span class="vr-export-state" role="status">
          {props.exportState}
        </span>
      )}
      {fullScreen.fullScreen && (
        <button
          type="button"
          class="vr-btn vr-btn-compact"
          title="Leave full screen (Esc)"
          onClick={fullScreen.exit}
        >
          <ExitFullScreenIcon />
          Exit full screen
        </button>
      )}
      {table && (
        <TaskFilterPopover
          filter={props.taskFilter}
          onChange={props.onTaskFilter}
          phases={props.choices.phases}
          depth={props.choices.depth}
          resources={props.choices.resources}
          resourceUid={props.resourceUid}
          onResource={props.onResource}
        />
      )}
      {view === 'gantt' && (
        <>
          <Segmented
            label="Timeline scale"
            options={timelineScales.map((id) => ({ id, label: id }))}
            value={props.scale}
            onChange={props.onScale}
          />
          <ZoomGroup scale={props.scale} zoom={props.zoom} onZoom={props.onZoom} />
        </>
      )}
      <span class="vr-divider" />
      <SaveState ctl={ctl} doc={doc} platform={platform} dirty={commands.dirty} />
      {props.recoveryWaiting && (
        <button
          type="button"
          class="vr-btn vr-btn-compact"
          title="Changes from an earlier session were kept. Recover them or discard the copy."
          onClick={() => ctl.showDialog('recover')}
        >
          Recover changes…
        </button>
      )}
      {commands.dirty && !commands.saving && (
        <button
          type="button"
          class="vr-btn vr-btn-primary vr-btn-compact"
          title={editorCommands.title('save', commands)}
          onClick={() => editorCommands.run('save', commands)}
        >
          <SaveIcon />
          {editorCommands.label('save', commands)}
        </button>
      )}
      <HealthButton doc={doc} busy={props.healthBusy} />
    </div>
  );
}
