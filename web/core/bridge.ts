// The page's only way into the schedule core's WebAssembly module.
import createScheduleCore from '../gen/schedule-core.mjs';

declare const __CORE_WASM_URL__: string;

export interface CoreModule {
  _vx_core_version(): number;
  UTF8ToString(ptr: number): string;
}

let loading: Promise<CoreModule> | null = null;

export function loadCore(wasmUrl: string = __CORE_WASM_URL__): Promise<CoreModule> {
  loading ??= createScheduleCore({ locateFile: () => wasmUrl }) as Promise<CoreModule>;
  return loading;
}

export function coreVersion(core: CoreModule): string {
  return core.UTF8ToString(core._vx_core_version());
}
