import { compileCore, loadCore } from '../core/bridge';
import { createCoreDocument } from '../document/coreDocument';
import { prepareViews } from '../editor/prepare';
import { bootstrap } from '../platform/bootstrap';
import { markOpenStep, openRequested } from '../platform/openMarks';
import { createProjectXmlParser } from '../worker/projectXmlParser';
import { AppRoot } from './AppRoot';
import { ScheduleEditor } from './editor/ScheduleEditor';

markOpenStep('page-script');

// The core loads while the host is built, so the first file opens without waiting for it;
// the parse worker (started with the controller) is handed the same compiled module.
const compiled = compileCore();
const core = loadCore(undefined, compiled);
void core.then(
  () => markOpenStep('core-loaded'),
  () => undefined,
);

void bootstrap((host, chrome) => (
  <AppRoot
    host={host}
    chrome={chrome}
    controller={{
      core: () =>
        createCoreDocument({ load: () => core, parser: createProjectXmlParser({ coreModule: compiled }) }),
    }}
    editor={(props) => <ScheduleEditor {...props} />}
  />
)).then(() =>
  // The views' first-time work is done once the home screen shows, while no plan is
  // asked for, not on a plan's first render; an open asked for at launch does it itself.
  prepareViews(undefined, core, () => !openRequested()),
);
