declare module '*/gen/schedule-core.mjs' {
  const createScheduleCore: (options?: { locateFile?: (path: string) => string }) => Promise<unknown>;
  export default createScheduleCore;
}
