// Chart models held in the core: what the views draw of a plan (rows with
// their parents, day dates, status, links, and lookups by uid). A model is a
// value like its plan; views read only the rows they show.
import { CoreHandle } from './bridge';

declare module './bridge' {
  interface CoreModule {
    _vx_model_task_count(model: number): number;
  }
}

/** A chart model held in the core. The same model value is always the same object. */
export class ChartModelHandle extends CoreHandle {
  taskCount(): number {
    return this.core.module._vx_model_task_count(this.live);
  }
}
