import { compileCore, fetchCoreBytes, loadCore } from '../core/bridge';
import { createCoreDocument } from '../document/coreDocument';
import { prepareViews } from '../editor/prepare';
import { bootstrap } from '../platform/bootstrap';
import { markOpenStep, openRequested, type OpenStep } from '../platform/openMarks';
import { createProjectXmlParser } from '../worker/projectXmlParser';
import { AppRoot } from './AppRoot';
import { ScheduleEditor } from './editor/ScheduleEditor';
import { themeFontReady } from './themeFont';

markOpenStep('page-script');

// The core loads while the host is built, so the first file opens without waiting for it;
// the parse worker (started with the controller) is handed the same compiled module.
const coreBytes = fetchCoreBytes();
const compiled = compileCore(coreBytes);
const core = loadCore(undefined, compiled);
const markWhenDone = (step: Promise<unknown>, name: OpenStep) =>
  void step.then(
    () => markOpenStep(name),
    () => undefined,
  );
markWhenDone(coreBytes, 'core-fetched');
markWhenDone(compiled, 'core-compiled');
markWhenDone(core, 'core-loaded');
// The typeface loads while the host is built, and the first screen waits for it.
const fontReady = themeFontReady();

void bootstrap(async (host, chrome) => {
  await fontReady;
  return (
    <AppRoot
      host={host}
      chrome={chrome}
      controller={{
        core: () =>
          createCoreDocument({ load: () => core, parser: createProjectXmlParser({ coreModule: compiled }) }),
      }}
      editor={(props) => <ScheduleEditor {...props} />}
    />
  );
}).then(() =>
  // The views' first-time work is done once the home screen shows, while no plan is
  // asked for, not on a plan's first render; an open asked for at launch does it itself.
  prepareViews(undefined, core, () => !openRequested()),
);
