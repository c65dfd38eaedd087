declare module '*/gen/schedule-core.mjs' {
  const createScheduleCore: (options?: {
    locateFile?: (path: string) => string;
    instantiateWasm?: (
      imports: WebAssembly.Imports,
      receive: (instance: WebAssembly.Instance) => void,
    ) => object;
  }) => Promise<unknown>;
  export default createScheduleCore;
}
