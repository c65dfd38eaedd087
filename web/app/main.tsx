import { loadCore } from '../core/bridge';
import { createCoreDocument } from '../document/coreDocument';
import { bootstrap } from '../platform/bootstrap';
import { markOpenStep } from '../platform/openMarks';
import { createProjectXmlParser } from '../worker/projectXmlParser';
import { AppRoot } from './AppRoot';
import { ScheduleEditor } from './editor/ScheduleEditor';

markOpenStep('page-script');

// The core loads, and the parse worker starts and compiles its own, while the
// host is built: the first file opens without waiting for either.
const core = loadCore();
const parser = createProjectXmlParser();

void bootstrap((host, chrome) => (
  <AppRoot
    host={host}
    chrome={chrome}
    controller={{ core: () => createCoreDocument({ load: () => core, parser }) }}
    editor={(props) => <ScheduleEditor {...props} />}
  />
));
