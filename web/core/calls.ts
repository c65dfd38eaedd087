// The core's small pure functions that hold no value: one export takes the
// function's name and arguments as JSON and answers its result as JSON
// (core/wasm/calls.cpp lists them).
import type { ScheduleCore } from './bridge';

declare module './bridge' {
  interface CoreModule {
    _vx_call(text: number, size: number): number;
  }
}

/** Calls a function of the core by name; throws when the core has none of that name. */
export function callCore<T>(core: ScheduleCore, fn: string, ...args: unknown[]): T {
  const address = core.withText(JSON.stringify({ fn, args }), (at, size) => core.module._vx_call(at, size));
  if (address === 0) throw new Error(core.errorText());
  return JSON.parse(core.resultText(address)) as T;
}

/** The JSON a call answered at `address`; throws the core's sentence for a refusal. */
export function answeredJson<T>(core: ScheduleCore, address: number): T {
  if (address === 0) throw new Error(core.errorText());
  return JSON.parse(core.resultText(address)) as T;
}
