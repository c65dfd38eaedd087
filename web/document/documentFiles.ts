// Files that are not files: a workspace project or an optimized plan lives in
// the editor under a pseudo path, and the recovery key of a file.
import { isLocalProjectXml } from '../core/fileKinds';
import type { FileHandle } from '../platform/desktopHost';
import type { OpenDocument } from './appState';

export const WORKSPACE_PROJECT_PREFIX = 'vendrix-workspace://project/';
export const OPTIMIZED_PLAN_PREFIX = 'vendrix-optimized:';

export function isWorkspaceProjectFile(file: FileHandle): boolean {
  return file.path.startsWith(WORKSPACE_PROJECT_PREFIX);
}

export function isOptimizedPlanFile(file: FileHandle): boolean {
  return file.path.startsWith(OPTIMIZED_PLAN_PREFIX);
}

export function isPseudoFile(file: FileHandle): boolean {
  return isWorkspaceProjectFile(file) || isOptimizedPlanFile(file);
}

/** An optimized plan keeps no recovery copy: it is a proposal, not the user's work. */
export function keepsRecoveryCopy(file: FileHandle): boolean {
  return !isOptimizedPlanFile(file);
}

/** A local Project XML file on disk: it can be saved in place and autosaved. */
export function autosaveAllowed(doc: OpenDocument): boolean {
  return isLocalProjectXml(doc.kind) && !isPseudoFile(doc.file);
}

/** Whose workspace recovery copy it is. */
export interface RecoveryOwner {
  orgId: string;
  email: string;
}

// 32-bit FNV-1a over UTF-16 code units.
function fnv1a(text: string, seed: number): string {
  let hash = seed >>> 0;
  for (let i = 0; i < text.length; i += 1) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash.toString(16).padStart(8, '0');
}

export function ownerHash(owner: RecoveryOwner): string {
  const text = `${owner.orgId}\n${owner.email.trim().toLowerCase()}`;
  return fnv1a(text, 2166136261) + fnv1a(text, 560337771);
}

/** The handle whose path the shell's recovery commands receive. */
export function recoveryKeyPath(file: FileHandle, owner: RecoveryOwner | null): FileHandle {
  if (!owner || !isWorkspaceProjectFile(file)) return file;
  return { ...file, path: `${file.path}/${ownerHash(owner)}` };
}
