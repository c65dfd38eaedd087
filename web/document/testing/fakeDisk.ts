// The shell's side of the document flows for unit tests: files, recovery
// copies, Recent, settings, the pickers and the window, kept in memory behind
// the commands the real host adapter sends. The controller runs over the real
// host adapter (`createDesktopHost`) on this stand-in.
import { vi } from 'vitest';
import type { OpenDocument } from '../appState';
import {
  createDesktopHost,
  type FileHandle,
  type RecentFile,
  type ScheduleHost,
} from '../../platform/desktopHost';
import { FakeShellBridge, withMemoryStore, type Deferred } from '../../platform/testing/fakeShellBridge';
import { createControllerParts, type ControllerParts, type ScheduleController } from '../controller';
import type { DocumentCloud } from '../documentCloud';
import { FakeDocumentCore, fileBytes, type FileContent } from './fakeCore';

const LINUX_AGENT = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)';

export class FakeDisk {
  readonly files = new Map<string, Uint8Array>();
  /** Recovery copies by key path, as text. */
  readonly copies = new Map<string, string>();
  readonly recent: RecentFile[] = [];
  /** Every value reported with set_document_dirty, in order. */
  readonly dirtyReports: boolean[] = [];
  /** The answers of the pickers, taken in order (null: the user cancelled). */
  readonly picks: (FileHandle | null)[] = [];
  readonly savePicks: (FileHandle | null)[] = [];
  /** Writes and reads wait for these when set. */
  writeGate: Deferred<void> | null = null;
  readGate: Deferred<void> | null = null;
  writeFailure: string | null = null;
  windowClosed = 0;

  constructor(readonly bridge: FakeShellBridge) {
    const path = (args: Record<string, unknown>) => String(args.path);
    bridge
      .answer('app_version', '0.1.22')
      .answer('get_active_org', null)
      .answer('take_pending_opens', [])
      .on('read_schedule_file', async (args) => {
        await this.readGate?.promise;
        const bytes = this.files.get(path(args));
        if (!bytes) throw `It is no longer at ${path(args)}. It may have been moved, renamed or deleted.`;
        return bytes.slice();
      })
      .on('write_schedule_bytes', async (_args, call) => {
        await this.writeGate?.promise;
        if (this.writeFailure) throw this.writeFailure;
        this.files.set(decodeURIComponent(call.headers?.['x-schedule-path'] ?? ''), call.body!.slice());
        return null;
      })
      .on('pick_schedule_file', () => this.picks.shift() ?? null)
      .on('pick_save_file', () => this.savePicks.shift() ?? null)
      .on('recovery_probe', (args) => {
        const copy = this.copies.get(path(args));
        return copy === undefined ? null : { writtenAtMs: Date.UTC(2024, 4, 1, 9), sizeBytes: copy.length };
      })
      .on('recovery_read', (args) => {
        const copy = this.copies.get(path(args));
        if (copy === undefined) throw 'There is no recovery copy to read.';
        return new TextEncoder().encode(copy);
      })
      .on('recovery_write_bytes', (_args, call) => {
        const key = decodeURIComponent(call.headers?.['x-schedule-path'] ?? '');
        this.copies.set(key, new TextDecoder().decode(call.body));
        return null;
      })
      .on('recovery_discard', (args) => void this.copies.delete(path(args)))
      .on('recent_list', () => [...this.recent])
      .on('recent_add', (args) => {
        const file = args.file as RecentFile;
        const at = this.recent.findIndex((entry) => entry.path === file.path);
        if (at >= 0) this.recent.splice(at, 1);
        this.recent.unshift(file);
        return null;
      })
      .on('set_document_dirty', (args) => void this.dirtyReports.push(Boolean(args.dirty)))
      .on('close_window', () => {
        this.windowClosed += 1;
        return null;
      });
  }

  /** Puts a file on the disk and answers its handle. */
  put(path: string, content: FileContent): FileHandle {
    this.files.set(path, fileBytes(content));
    return { path, name: path.slice(path.lastIndexOf('/') + 1) };
  }

  writes(): { path: string; body: Uint8Array }[] {
    return this.bridge.invocations('write_schedule_bytes').map((call) => ({
      path: decodeURIComponent(call.headers?.['x-schedule-path'] ?? ''),
      body: call.body!,
    }));
  }

  /** The last value reported with set_document_dirty. */
  get dirty(): boolean | undefined {
    return this.dirtyReports[this.dirtyReports.length - 1];
  }
}

export interface Rig {
  ctl: ScheduleController;
  parts: ControllerParts;
  host: ScheduleHost;
  bridge: FakeShellBridge;
  disk: FakeDisk;
  core: FakeDocumentCore;
  store: Map<string, string>;
}

export interface RigOptions {
  settings?: Record<string, string>;
  cloud?: DocumentCloud;
  /** Changes the stand-in shell before the controller starts. */
  prepare?: (disk: FakeDisk) => void;
}

/** The controller over the real host adapter on a stand-in shell. */
export async function startRig(options: RigOptions = {}): Promise<Rig> {
  const bridge = new FakeShellBridge();
  const store = withMemoryStore(bridge, { installId: 'desk-test', ...options.settings });
  const disk = new FakeDisk(bridge);
  options.prepare?.(disk);
  const host = await createDesktopHost(bridge, { agent: LINUX_AGENT });
  const core = new FakeDocumentCore();
  const parts = createControllerParts({
    host,
    core,
    ...(options.cloud ? { cloud: options.cloud } : {}),
    now: () => new Date(Date.UTC(2024, 4, 1, 10)),
  });
  return { ctl: parts.controller, parts, host, bridge, disk, core, store };
}

/** Lets every queued promise and due timer of the fake clock run. */
export const flush = () => vi.advanceTimersByTimeAsync(0);

export function openDoc(rig: Rig): OpenDocument {
  const state = rig.ctl.state;
  if (state.status !== 'open') throw new Error(`expected an open document, found ${state.status}`);
  return state.doc;
}

/** Opens a local Project XML file and answers its document. */
export async function openSite(rig: Rig, path = '/plans/site.xml', content: FileContent = { name: 'Site' }) {
  await rig.ctl.openFile(rig.disk.put(path, content));
  await flush();
  return openDoc(rig);
}
