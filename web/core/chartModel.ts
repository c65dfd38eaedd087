// Chart models held in the core: what the views draw of a plan (rows with
// their parents, day dates, status, links, and lookups by uid). A model is a
// value like its plan: a view reads its facts once, and only the rows it
// shows.
import { CoreHandle } from './bridge';
import { answeredJson } from './calls';
import type { Day } from './days';
import type { CoreText } from './format';
import type { FieldType, PredecessorLink } from './plan';

declare module './bridge' {
  interface CoreModule {
    _vx_model_task_count(model: number): number;
    _vx_model_facts(model: number): number;
    _vx_model_tasks_json(model: number, from: number, count: number): number;
    _vx_model_row_of(model: number, uid: number, size: number): number;
    _vx_model_phase_choices(model: number): number;
    _vx_model_resource_choices(model: number): number;
    _vx_model_columns(model: number, withEpic: number): number;
    _vx_model_overview(model: number): number;
    _vx_model_timeline(model: number, scale: number, size: number, today: number): number;
    _vx_model_normalize_filter(model: number, text: number, size: number): number;
    _vx_model_parse_predecessors(model: number, text: number, size: number, minutesPerDay: number): number;
    _vx_model_format_predecessors(model: number, text: number, size: number, minutesPerDay: number): number;
  }
}

export type TaskStatus = 'TODO' | 'IN_PROGRESS' | 'DONE';
export type TimelineScale = 'Day' | 'Week' | 'Month';

/** A drawable link, stored on its successor. */
export interface ChartDependency {
  /** "<predecessor uid>-><successor uid>:<type>", e.g. 12->15:FS. */
  id: string;
  predecessorId: string;
  successorId: string;
  type: 'FINISH_TO_START' | 'START_TO_START' | 'FINISH_TO_FINISH' | 'START_TO_FINISH';
  /** Days. */
  lag: number;
}

/** One task as the views see it. */
export interface ChartTask {
  id: string;
  uid: string;
  rowNumber: string;
  title: string;
  status: TaskStatus;
  /** YYYY-MM-DD, or null. */
  startDate: string | null;
  dueDate: string | null;
  progress: number;
  isMilestone: boolean;
  parentId: string | null;
  predecessors: ChartDependency[];
  outlineLevel: number;
  isSummary: boolean;
  estimatedHours: number | null;
  percentComplete: number;
  custom: Record<string, string>;
  notes?: string;
  constraintType: string | null;
  constraintDate: string | null;
  isCritical: boolean;
  /** Slack in working days, one decimal. */
  slackDays: number | null;
  resourceUids: string[];
}

/** What the editor and the legend need to know of a model. */
export interface ModelFacts {
  name: string;
  startDate: string | null;
  endDate: string | null;
  taskCount: number;
  hasResources: boolean;
  outlineDepth: number;
  hasFloatData: boolean;
  hasBaselineSpans: boolean;
  /** Some task has no float left but is not on the critical path. */
  hasOffPathZeroFloat: boolean;
  /** YYYY-MM-DD of the baseline-finish marker (the day after the latest baseline finish). */
  baselineFinishMarker: string | null;
  /** The plan's custom fields; `choices` are what a field's cell offers (none for a free field). */
  customFields: { fieldId: string; name: string; fieldType: FieldType; choices: string[] }[];
  /** Every resource of the plan by its name ("Resource <uid>" for one without), in the plan's order. */
  resourceNames: string[];
  warnings: string[];
}

/** What a plan opens at and its overview's counts: each reads every task, so they are read apart. */
export interface ModelOverview {
  /** The scale a plan opens at (a plan spanning years opens at Month). */
  defaultScale: TimelineScale;
  /** Done tasks with both dates: how many hiding completed tasks hides. */
  completedDatedTasks: number;
  /** The status bar's sentence: "12 tasks, 2 milestones, 5 on the critical path. Finishes …". */
  status: CoreText;
}

export interface PhaseChoice {
  id: string;
  name: string;
  level: number;
}

export interface ResourceChoice {
  uid: string;
  name: string;
  tasks: number;
}

export type ColumnKind = 'text' | 'number' | 'date';

export interface ColumnDef {
  id: string;
  header: string;
  width: number;
  align: 'left' | 'center';
  kind: ColumnKind;
  /** Cannot be hidden (the Task name column). */
  locked: boolean;
  /** The custom field a "cf:" column shows. */
  fieldId?: string;
}

/** The editor's task filter. */
export interface TaskFilter {
  criticalOnly: boolean;
  /** The uid of a summary, or "" for none. */
  phaseId: string;
  /** Outline levels to show; 0 for all. */
  maxLevel: number;
  /** YYYY-MM-DD, or "" for no bound. */
  from: string;
  to: string;
}

export const emptyTaskFilter: TaskFilter = {
  criticalOnly: false,
  phaseId: '',
  maxLevel: 0,
  from: '',
  to: '',
};

export type PredecessorParse = { ok: true; links: PredecessorLink[] } | { ok: false; reason: string };

/** A chart model held in the core. The same model value is always the same object. */
export class ChartModelHandle extends CoreHandle {
  #facts: ModelFacts | null = null;
  #overview: ModelOverview | null = null;

  taskCount(): number {
    return this.core.module._vx_model_task_count(this.live);
  }

  /** The model's facts; a model never changes, so they are read once. */
  facts(): ModelFacts {
    this.#facts ??= answeredJson<ModelFacts>(this.core, this.core.module._vx_model_facts(this.live));
    return this.#facts;
  }

  /** The model's overview, read once, when asked (an edit's redraw reads none of it). */
  overview(): ModelOverview {
    this.#overview ??= answeredJson<ModelOverview>(this.core, this.core.module._vx_model_overview(this.live));
    return this.#overview;
  }

  /** Rows [from, from + count) of the model's tasks, in plan order. */
  tasks(from: number, count: number): ChartTask[] {
    return answeredJson(this.core, this.core.module._vx_model_tasks_json(this.live, from, count));
  }

  /** The plan row of a task, or -1. */
  rowOf(uid: string): number {
    const id = this.live;
    return this.core.withText(uid, (at, size) => this.core.module._vx_model_row_of(id, at, size));
  }

  /** One task, or null. */
  task(uid: string): ChartTask | null {
    const row = this.rowOf(uid);
    return row < 0 ? null : (this.tasks(row, 1)[0] ?? null);
  }

  /** The summaries the task filter offers as phases. */
  phaseChoices(): PhaseChoice[] {
    return answeredJson(this.core, this.core.module._vx_model_phase_choices(this.live));
  }

  /** Every resource assigned to a task, with its count of tasks, by name. */
  resourceChoices(): ResourceChoice[] {
    return answeredJson(this.core, this.core.module._vx_model_resource_choices(this.live));
  }

  /** The task table's columns for this model (`columnsFor`). */
  columns(withEpic: boolean): ColumnDef[] {
    return answeredJson(this.core, this.core.module._vx_model_columns(this.live, withEpic ? 1 : 0));
  }

  /** What the Columns and fields dialog lists (`columnChoices`): the columns without Epic. */
  columnChoices(): { id: string; label: string; locked: boolean }[] {
    return this.columns(false).map((c) => ({ id: c.id, label: c.header, locked: c.locked }));
  }

  /** The days the timeline spans at a scale ([start, end)); `today` stands in for a plan without dates. */
  timeline(scale: TimelineScale, today: Day): { start: Day; end: Day } {
    const id = this.live;
    return answeredJson(
      this.core,
      this.core.withText(scale, (at, size) => this.core.module._vx_model_timeline(id, at, size, today)),
    );
  }

  /** The filter without a phase that is gone, or a depth that would hide nothing. */
  normalizeTaskFilter(filter: TaskFilter): TaskFilter {
    const id = this.live;
    const next = answeredJson<TaskFilter>(
      this.core,
      this.core.withText(JSON.stringify(filter), (at, size) =>
        this.core.module._vx_model_normalize_filter(id, at, size),
      ),
    );
    const same =
      next.criticalOnly === filter.criticalOnly &&
      next.phaseId === filter.phaseId &&
      next.maxLevel === filter.maxLevel &&
      next.from === filter.from &&
      next.to === filter.to;
    return same ? filter : next;
  }

  /**
   * A Predecessors cell read against this model's row numbers (as typed:
   * "03" does not find row 3), such as "3, 5SS-1d; 7ff+4h".
   */
  parsePredecessorText(text: string, minutesPerDay: number): PredecessorParse {
    const id = this.live;
    return answeredJson(
      this.core,
      this.core.withText(text, (at, size) =>
        this.core.module._vx_model_parse_predecessors(id, at, size, minutesPerDay),
      ),
    );
  }

  /** A task's links written as the Predecessors cell shows them ("3", "3SS", "3FS+2d"). */
  formatPredecessors(links: PredecessorLink[], minutesPerDay: number): string {
    const id = this.live;
    return answeredJson(
      this.core,
      this.core.withText(JSON.stringify(links), (at, size) =>
        this.core.module._vx_model_format_predecessors(id, at, size, minutesPerDay),
      ),
    );
  }
}
