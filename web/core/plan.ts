// Plans held in the core, and the plan model's records as the page reads them
// (the JSON shape the core writes: optional keys are absent, "or null" keys
// are null).
import { CoreHandle, type ScheduleCore } from './bridge';

declare module './bridge' {
  interface CoreModule {
    _vx_plan_task_count(plan: number): number;
    _vx_plan_tasks_json(plan: number, from: number, count: number): number;
    _vx_plan_json(plan: number, withTasks: number): number;
  }
}

export type ConstraintType = 'ALAP' | 'MSO' | 'MFO' | 'SNET' | 'SNLT' | 'FNET' | 'FNLT';
export type LinkType = 'FS' | 'SS' | 'FF' | 'SF';
export type FieldType = 'TEXT' | 'NUMBER' | 'DATE' | 'CHECKBOX' | 'DROPDOWN';

export interface ExtendedValue {
  fieldId: string;
  value: string;
}

export interface PredecessorLink {
  predecessorUid: string;
  type: LinkType;
  lagDays: number;
  lagMinutes?: number;
}

export interface ProjectTask {
  uid: string;
  id: string;
  name: string;
  notes?: string;
  notesOriginal?: string;
  start?: string;
  finish?: string;
  actualStart?: string;
  actualFinish?: string;
  percentComplete: number;
  priority: number;
  outlineLevel: number;
  isMilestone: boolean;
  isSummary: boolean;
  estimatedHours: number | null;
  plannedCost: number | null;
  fixedCost: number | null;
  baselineCost: number | null;
  constraintType: ConstraintType | null;
  constraintDate: string | null;
  deadline: string | null;
  isCritical: boolean;
  totalSlackMinutes: number | null;
  isManual: boolean;
  baselineStart: string | null;
  baselineFinish: string | null;
  extendedValues: ExtendedValue[];
  predecessorLinks: PredecessorLink[];
  activityId?: string;
}

export interface ProjectResource {
  uid: string;
  name: string;
  email?: string;
  type?: 'material' | 'cost';
  materialLabel?: string;
  initials?: string;
  group?: string;
  maxUnits?: number;
  standardRate?: number;
  standardRateFormat?: number;
  overtimeRate?: number;
  overtimeRateFormat?: number;
  costPerUse?: number;
}

export interface Assignment {
  taskUid: string;
  resourceUid: string;
  unitsPct: number | null;
}

export interface ValueListItem {
  id: string;
  text: string;
}

export interface ExtendedAttribute {
  fieldId: string;
  name: string;
  fieldType: FieldType;
  fieldName?: string;
  cfType?: string;
  options?: string[];
  valueList?: ValueListItem[];
}

export interface CalendarException {
  from: string | null;
  to: string | null;
  working: boolean;
  name?: string;
  fromDateTime?: string;
  toDateTime?: string;
  enteredByOccurrences?: string;
  occurrences?: string;
  type?: string;
  period?: string;
  daysOfWeek?: string;
  monthItem?: string;
  monthPosition?: string;
  month?: string;
  monthDay?: string;
  workingTimes?: [string, string][];
}

export interface ProjectCalendar {
  uid: string;
  name: string;
  workDays: number[];
  exceptions: CalendarException[];
}

/** A plan's own fields: everything but its tasks, which views read by rows. */
export interface ProjectInfo {
  name: string;
  calendar?: ProjectCalendar;
  startDate: string;
  endDate: string;
  resources: ProjectResource[];
  assignments: Assignment[];
  extendedAttributes: ExtendedAttribute[];
  newTasksAreManual: boolean;
  statusDate: string | null;
  currency: string | null;
  projectCost: number | null;
  minutesPerDay: number | null;
  warnings?: string[];
  readFields?: string[];
}

/** The whole plan as plain data (exports and tests; never per edit). */
export interface Project extends ProjectInfo {
  tasks: ProjectTask[];
}

/** A plan held in the core. The same plan value is always the same object. */
export class PlanHandle extends CoreHandle {
  #info: ProjectInfo | null = null;

  taskCount(): number {
    return this.core.module._vx_plan_task_count(this.live);
  }

  /** Rows [from, from + count) of the task table. */
  tasks(from: number, count: number): ProjectTask[] {
    return JSON.parse(
      this.#json(this.core.module._vx_plan_tasks_json(this.live, from, count)),
    ) as ProjectTask[];
  }

  /** The plan's own fields; a plan never changes, so they are read once. */
  info(): ProjectInfo {
    this.#info ??= JSON.parse(this.#json(this.core.module._vx_plan_json(this.live, 0))) as ProjectInfo;
    return this.#info;
  }

  /** The whole plan as plain data. */
  toProject(): Project {
    return JSON.parse(this.#json(this.core.module._vx_plan_json(this.live, 1))) as Project;
  }

  #json(address: number): string {
    if (address === 0) throw new Error(this.core.errorText());
    return this.core.resultText(address);
  }
}

export function planHandle(core: ScheduleCore): (id: number) => PlanHandle {
  return (id) => new PlanHandle(core, id);
}
