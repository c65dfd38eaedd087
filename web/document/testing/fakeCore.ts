// A stand-in for the schedule core in the controller's unit tests. A "file"
// is a small JSON text naming the plan it holds (`fileBytes`); what a save
// writes is JSON naming the plan written (`writtenPlan`), so a test can tell
// which plan value reached the disk. Reads and writes can be held back with
// `gate` and `writeGate` to stage races.
import type { CloudConversion, ConversionRequest, DocumentCloud } from '../documentCloud';
import type { CriticalRecheck, DocumentCore, ReadFile, WrittenXml } from '../documentCore';
import type { ChartModel, DocumentScope, Plan } from '../sessionPort';
import { ParseError } from '../../worker/parseError';
import { FakeModel, FakePlan, FakeScope, FakeSessions } from './fakeSessions';

export interface FileContent {
  name?: string;
  tasks?: number;
  /** The file's element names. */
  elements?: string[];
  /** The reader refuses the file with this reason. */
  refuse?: string;
  /** The parse worker dies on this file, with this message. */
  crash?: string;
  /** The page has no memory left to open the plan. */
  tooLarge?: boolean;
  /** Critical tasks worked out, and as the file had them. */
  critical?: [number, number];
  warnings?: string[];
}

export function fileBytes(content: FileContent): Uint8Array {
  return new TextEncoder().encode(JSON.stringify(content));
}

export interface WrittenContent {
  plan: number;
  name: string;
  elements: string[];
}

const decoder = new TextDecoder();

export function writtenPlan(bytes: Uint8Array | string): WrittenContent {
  return JSON.parse(typeof bytes === 'string' ? bytes : decoder.decode(bytes)) as WrittenContent;
}

const BASE_ELEMENTS = ['Project', 'Tasks', 'Task'];

export class FakeDocumentCore implements DocumentCore {
  readonly sessions = new FakeSessions();
  readonly scopes: FakeScope[] = [];
  /** Elements the writer writes. */
  writerElements = BASE_ELEMENTS;
  /** The writer fails with this message. */
  writeFailure: string | null = null;
  /** Reads wait for this before they answer. */
  gate: Promise<unknown> = Promise.resolve();
  /** Plans are written (off the page's thread, in the real core) once this settles. */
  writeGate: Promise<unknown> = Promise.resolve();
  /** The pauses between an open's steps wait for this. */
  pauseGate: Promise<unknown> = Promise.resolve();
  reads = 0;
  pauses = 0;
  disposed = false;
  private readonly warnings = new WeakMap<Plan, string[]>();
  private readonly critical = new WeakMap<Plan, [number, number]>();

  async openScope(): Promise<DocumentScope> {
    const scope = new FakeScope();
    this.scopes.push(scope);
    return scope;
  }

  async read(bytes: Uint8Array, scope: DocumentScope): Promise<ReadFile> {
    this.reads += 1;
    const content = JSON.parse(decoder.decode(bytes)) as FileContent;
    await this.gate;
    if (this.disposed) throw new ParseError('The parser was closed.', 'failed');
    if (content.crash !== undefined) throw new ParseError(content.crash, 'failed');
    if (content.refuse !== undefined) throw new ParseError(content.refuse);
    const plan = (scope as FakeScope).take(new FakePlan(content.name ?? 'plan', content.tasks ?? 3));
    if (content.warnings) this.warnings.set(plan, content.warnings);
    if (content.critical) this.critical.set(plan, content.critical);
    if (content.tooLarge) this.tooLarge.add(plan);
    return { plan, sourceElements: content.elements ?? BASE_ELEMENTS };
  }

  private readonly tooLarge = new WeakSet<Plan>();

  roomToOpen(plan: Plan): string | null {
    return this.tooLarge.has(plan)
      ? `It has ${this.taskCount(plan)} tasks: opening it needs more memory than is left.`
      : null;
  }

  recheckCriticalPath(scope: DocumentScope, plan: Plan): CriticalRecheck {
    const [worked, file] = this.critical.get(plan) ?? [1, 1];
    return { plan: (scope as FakeScope).take(plan), counts: { worked, file } };
  }

  recheckReadPlan(scope: DocumentScope, plan: Plan): CriticalRecheck {
    return this.recheckCriticalPath(scope, plan);
  }

  async pause(): Promise<void> {
    this.pauses += 1;
    await this.pauseGate;
  }

  /** How long each look at the clock finds gone by since the last: a step of an open. */
  stepMs = 100;
  #now = 0;
  clock(): number {
    this.#now += this.stepMs;
    return this.#now;
  }

  async afterPaint(): Promise<void> {}

  /** Plans held on their own, by how many holds. */
  readonly pins = new Map<Plan, number>();

  pin(plan: Plan): () => void {
    this.pins.set(plan, (this.pins.get(plan) ?? 0) + 1);
    return () => {
      const left = (this.pins.get(plan) ?? 1) - 1;
      if (left === 0) this.pins.delete(plan);
      else this.pins.set(plan, left);
    };
  }

  taskCount(plan: Plan): number {
    return (plan as FakePlan).tasks;
  }

  openingWarnings(_plan: Plan, model: ChartModel): string[] {
    return this.warnings.get((model as FakeModel).plan) ?? [];
  }

  async writeProjectXml(plan: Plan, sourceElements: string[] | null): Promise<WrittenXml> {
    const failure = this.writeFailure;
    await this.writeGate;
    if (failure !== null) throw new Error(failure);
    const p = plan as FakePlan;
    const elementNames = this.writerElements;
    const bytes = new TextEncoder().encode(
      JSON.stringify({ plan: p.id, name: p.name, elements: elementNames }),
    );
    if (!sourceElements) return { bytes, elementNames: null, fieldLoss: null };
    const written = new Set(elementNames);
    const dropped = sourceElements.filter((name) => !written.has(name));
    const fieldLoss = dropped.length === 0 ? null : `Saving will not write back ${dropped.join(' and ')}.`;
    return { bytes, elementNames, fieldLoss };
  }

  dispose(): void {
    this.disposed = true;
  }
}

/** A cloud that converts every file into a plan of the given name. */
export class FakeCloud implements DocumentCloud {
  readonly conversions: string[] = [];
  constructor(private readonly source = 'mpp') {}

  async convert(request: ConversionRequest): Promise<CloudConversion> {
    this.conversions.push(request.fileName);
    request.step('Uploading a copy');
    const project = (request.scope as FakeScope).take(new FakePlan(request.fileName));
    return { project, source: this.source, analysisId: null, snapshotToken: null, warnings: ['Converted.'] };
  }

  async runUploadAction(): Promise<void> {}

  workspaceRecoveryContents(): string | null {
    return null;
  }
}
