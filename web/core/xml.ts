// Project XML through the core: reading a file in the page (where no worker
// can run), adopting the plan the parse worker read, writing a plan, the
// element inventory of a text and the field-loss sentence of a save.
import { CoreRefusal, type HandleScope, type ScheduleCore } from './bridge';
import { planHandle, type PlanHandle } from './plan';

declare module './bridge' {
  interface CoreModule {
    _vx_xml_read(bytes: number, size: number): number;
    _vx_xml_read_snapshot(bytes: number, size: number): number;
    _vx_xml_input(size: number): number;
    _vx_xml_input_spoiled(): number;
    _vx_xml_input_release(): void;
    _vx_xml_input_arrived(arrived: number): void;
    _vx_xml_drop_read(): void;
    _vx_plan_adopt_snapshot(bytes: number, size: number): number;
    _vx_plan_adoption_start(): number;
    _vx_plan_adoption_add(adoption: number, bytes: number, size: number): number;
    _vx_plan_adoption_finish(adoption: number, bytes: number, size: number): number;
    _vx_plan_adoption_cancel(adoption: number): void;
    /** How many adoptions are under way (none once every parse settled). */
    _vx_plan_adoptions_running(): number;
    /** Set by the parse worker while it reads: each part of the snapshot as it is written. */
    onSnapshotPart?: ((address: number, size: number) => void) | undefined;
    _vx_xml_write(plan: number): number;
    _vx_xml_write_checked(plan: number, names: number, namesSize: number, withInventory: number): number;
    _vx_plan_snapshot_start(plan: number): number;
    _vx_plan_snapshot_step(writing: number, count: number): number;
    _vx_plan_snapshot_cancel(writing: number): void;
    /** How many snapshots are being written (none once every write settled). */
    _vx_plan_snapshots_running(): number;
    _vx_xml_element_names(text: number, size: number): number;
    _vx_xml_read_element_names(): number;
    _vx_xml_field_loss(
      names: number,
      namesSize: number,
      written: number,
      writtenSize: number,
      plan: number,
    ): number;
  }
}

export interface ReadPlan {
  plan: PlanHandle;
  /** The distinct element names of the file, in order of first appearance. */
  sourceElements: string[];
}

/** A file the core could not read; `message` is the reader's reason. */
export class ReadRefused extends CoreRefusal {
  /**
   * The memory could not hold the file or its reading: nothing says the file
   * is no plan, and it may read another time.
   */
  get passing(): boolean {
    return this.code === 'noRoom';
  }
}

function refusedRead(core: ScheduleCore): ReadRefused {
  const refusal = core.refusal();
  return new ReadRefused(refusal.message, refusal.code);
}

function lines(text: string): string[] {
  return text === '' ? [] : text.split('\n');
}

// The bytes of a file are placed a piece at a time, and the core checks each
// piece as it lands, while it is still in the cache.
const placedPiece = 256 * 1024;

/**
 * Calls `read` on a file's bytes placed in the core's input room, where the
 * reader parses them without copying them again. A file that is not well
 * formed is read once more from a copy: the reader's reason names a line and
 * column of the file as it was, which the first read overwrote.
 */
function readPlaced(
  core: ScheduleCore,
  bytes: Uint8Array,
  read: (address: number, size: number) => number,
): number {
  const m = core.module;
  // The room first: making it may grow the core's memory, which replaces
  // HEAPU8. When it cannot be made, nothing is placed. A length past 32 bits
  // would reach the core cut short.
  const room = bytes.length > 0xffff_ffff ? m._vx_no_room(bytes.length) : m._vx_xml_input(bytes.length);
  if (room === 0) throw refusedRead(core);
  const heap = m.HEAPU8;
  for (let at = 0; at < bytes.length; at += placedPiece) {
    const end = Math.min(bytes.length, at + placedPiece);
    heap.set(bytes.subarray(at, end), room + at);
    m._vx_xml_input_arrived(end);
  }
  const answer = read(room, bytes.length);
  if (answer !== 0 || m._vx_xml_input_spoiled() === 0) return answer;
  // The room's bytes are spoiled; its memory may be what the copy needs.
  m._vx_xml_input_release();
  try {
    return core.withBytes(bytes, read);
  } catch (error) {
    if (error instanceof CoreRefusal) throw new ReadRefused(error.message, error.code);
    throw error;
  }
}

/** Reads the bytes of a file (any byte-order mark) into a plan held in `scope`. */
export function readProjectXml(core: ScheduleCore, bytes: Uint8Array, scope: HandleScope): ReadPlan {
  const id = readPlaced(core, bytes, (address, size) => core.module._vx_xml_read(address, size));
  if (id === 0) throw refusedRead(core);
  const plan = core.adopt(id, scope, planHandle(core));
  // The inventory of the text the reader just parsed, from its tree.
  const sourceElements = lines(core.resultText(core.module._vx_xml_read_element_names()));
  return { plan, sourceElements };
}

/**
 * In the parse worker: reads the bytes of a file into a snapshot of its plan
 * (a fresh buffer, ready to transfer) and its element inventory. With
 * `onPart`, the snapshot's parts are handed on while the file is read (fresh
 * buffers too), and the answer holds only its last part.
 */
export function readProjectXmlSnapshot(
  core: ScheduleCore,
  bytes: Uint8Array,
  onPart?: (part: ArrayBuffer) => void,
): { snapshot: ArrayBuffer; sourceElements: string[] } {
  const m = core.module;
  if (onPart) m.onSnapshotPart = (at, size) => onPart(m.HEAPU8.slice(at, at + size).buffer as ArrayBuffer);
  let address: number;
  try {
    address = readPlaced(core, bytes, (at, size) => m._vx_xml_read_snapshot(at, size));
  } finally {
    m.onSnapshotPart = undefined;
  }
  if (address === 0) throw refusedRead(core);
  const result = core.resultView(address);
  const snapshotSize = new DataView(result.buffer, result.byteOffset, 4).getUint32(0, true);
  const snapshot = result.slice(4, 4 + snapshotSize).buffer as ArrayBuffer;
  const names = new TextDecoder().decode(result.subarray(4 + snapshotSize));
  return { snapshot, sourceElements: lines(names) };
}

/**
 * In the parse worker, after the snapshot was sent: frees the plan it was
 * taken from (kept until then so that freeing it does not delay the reply).
 */
export function dropReadPlan(core: ScheduleCore): void {
  core.module._vx_xml_drop_read();
}

/** In the page: the plan of a snapshot from the parse worker, held in `scope`. */
export function adoptPlanSnapshot(core: ScheduleCore, snapshot: ArrayBuffer, scope: HandleScope): PlanHandle {
  const id = core.withBytes(new Uint8Array(snapshot), (address, size) =>
    core.module._vx_plan_adopt_snapshot(address, size),
  );
  if (id === 0) throw refusedRead(core);
  return core.adopt(id, scope, planHandle(core));
}

/** In the page: a snapshot adopted part by part while the parse worker reads on. */
export interface PlanAdoption {
  /** A part before the last; throws ReadRefused when it is damaged. */
  add(part: ArrayBuffer): void;
  /** The last part: the plan, held in `scope`. */
  finish(last: ArrayBuffer, scope: HandleScope): PlanHandle;
  /** Gives up an adoption that will not finish. */
  cancel(): void;
}

export function startPlanAdoption(core: ScheduleCore): PlanAdoption {
  const m = core.module;
  const id = m._vx_plan_adoption_start();
  return {
    add(part) {
      const ok = core.withBytes(new Uint8Array(part), (address, size) =>
        m._vx_plan_adoption_add(id, address, size),
      );
      if (ok === 0) throw refusedRead(core);
    },
    finish(last, scope) {
      const plan = core.withBytes(new Uint8Array(last), (address, size) =>
        m._vx_plan_adoption_finish(id, address, size),
      );
      if (plan === 0) throw refusedRead(core);
      return core.adopt(plan, scope, planHandle(core));
    },
    cancel() {
      m._vx_plan_adoption_cancel(id);
    },
  };
}

/** The Project XML text of a plan, as the UTF-8 bytes a save writes. */
export function writeProjectXml(plan: PlanHandle): Uint8Array {
  const core = plan.core;
  const address = core.module._vx_xml_write(plan.live);
  if (address === 0) throw new Error(core.errorText());
  return core.resultBytes(address);
}

/** A plan written as Project XML, with what a save needs to know of the text. */
export interface WrittenXml {
  /** The UTF-8 text, in a buffer of its own (ready to transfer). */
  bytes: Uint8Array;
  /** The text's element inventory; null unless a source inventory was given. */
  elementNames: string[] | null;
  /** What writing over a file of the source inventory would lose; null when nothing. */
  fieldLoss: string | null;
}

/**
 * The Project XML of a plan as a save writes it. Given the inventory of the
 * file the plan was read from, also the written text's inventory and the
 * field-loss sentence, from one scan of the text in the core.
 */
export function writeProjectXmlChecked(plan: PlanHandle, sourceElements: string[] | null): WrittenXml {
  const core = plan.core;
  const id = plan.live;
  const names = new TextEncoder().encode((sourceElements ?? []).join('\n'));
  const address = core.withBytes(names, (at, size) =>
    core.module._vx_xml_write_checked(id, at, size, sourceElements ? 1 : 0),
  );
  if (address === 0) throw core.refusal();
  const answer = core.resultView(address);
  const view = new DataView(answer.buffer, answer.byteOffset, answer.byteLength);
  const xmlSize = view.getUint32(0, true);
  const bytes = answer.slice(4, 4 + xmlSize);
  if (!sourceElements) return { bytes, elementNames: null, fieldLoss: null };
  const namesAt = 8 + xmlSize;
  const namesSize = view.getUint32(4 + xmlSize, true);
  const decoder = new TextDecoder();
  const sentence = decoder.decode(answer.subarray(namesAt + namesSize));
  return {
    bytes,
    elementNames: lines(decoder.decode(answer.subarray(namesAt, namesAt + namesSize))),
    fieldLoss: sentence === '' ? null : sentence,
  };
}

/** In the page: a plan's snapshot written a step at a time, for the parse worker. */
export interface PlanSnapshotWriting {
  /** The next part: up to `tasks` more tasks, in a fresh buffer; the last part ends the snapshot. */
  next(tasks: number): ArrayBuffer;
  /** The last part was taken. */
  readonly done: boolean;
  /** Gives up a snapshot that will not be finished. */
  cancel(): void;
}

export function startPlanSnapshot(plan: PlanHandle): PlanSnapshotWriting {
  const core = plan.core;
  const m = core.module;
  let left = plan.taskCount();
  const id = m._vx_plan_snapshot_start(plan.live);
  if (id === 0) throw core.refusal();
  let done = false;
  return {
    next(tasks) {
      if (done) throw new Error('The plan snapshot is already written.');
      const address = m._vx_plan_snapshot_step(id, tasks);
      if (address === 0) throw core.refusal();
      left -= Math.min(left, tasks);
      done = left === 0;
      return core.resultBytes(address).buffer as ArrayBuffer;
    },
    get done() {
      return done;
    },
    cancel() {
      if (!done) m._vx_plan_snapshot_cancel(id);
      done = true;
    },
  };
}

/** The element inventory of an XML text (after a save, of what was written). */
export function elementNamesOf(core: ScheduleCore, text: string | Uint8Array): string[] {
  const bytes = typeof text === 'string' ? new TextEncoder().encode(text) : text;
  return lines(
    core.resultText(
      core.withBytes(bytes, (address, size) => core.module._vx_xml_element_names(address, size)),
    ),
  );
}

/**
 * The sentence a save asks with, or null when the save loses nothing. With the
 * plan the text was written from, it also names the tasks that finish before
 * they start, which the text has finishing at their start.
 */
export function fieldLossSentence(
  core: ScheduleCore,
  sourceElements: string[],
  written: Uint8Array,
  plan?: PlanHandle,
): string | null {
  const names = new TextEncoder().encode(sourceElements.join('\n'));
  const planId = plan ? plan.live : 0;
  const address = core.withBytes(names, (namesAt, namesSize) =>
    core.withBytes(written, (writtenAt, writtenSize) =>
      core.module._vx_xml_field_loss(namesAt, namesSize, writtenAt, writtenSize, planId),
    ),
  );
  return address === 0 ? null : core.resultText(address);
}
