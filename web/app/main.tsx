import { loadCore } from '../core/bridge';
import { createScheduleController } from '../document/controller';
import { createCoreDocument } from '../document/coreDocument';
import { bootstrap } from '../platform/bootstrap';
import { AppRoot } from './AppRoot';
import { ScheduleEditor } from './editor/ScheduleEditor';

// The core loads while the host is built, so the first file opens without waiting for it.
const core = loadCore();

void bootstrap(async (host, chrome) => {
  const loaded = await core.then(
    (value) => ({ value }),
    (error: unknown) => ({ error }),
  );
  return (
    <AppRoot
      host={host}
      chrome={chrome}
      createController={(forHost) => {
        // A core that did not load ends on the crash screen, with its reason in the details.
        if (!('value' in loaded)) throw loaded.error;
        return createScheduleController({ host: forHost, core: createCoreDocument(loaded.value) });
      }}
      editor={(props) => <ScheduleEditor {...props} />}
    />
  );
});
