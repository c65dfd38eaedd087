// The page side of the bridge's browser tests and benchmarks: the bridge, the
// parse worker's client and the JavaScript XML parsers we compare against,
// exposed on `window.harness` for the tests to drive.
import { XMLParser } from 'fast-xml-parser';
import { parse as txmlParse } from 'txml/txml';
import { compileCore, coreVersion, loadCore, ReleasedHandleError } from '../bridge';
import { elementNamesOf, fieldLossSentence, readProjectXml, writeProjectXml } from '../xml';
import { createProjectXmlParser } from '../../worker/projectXmlParser';
import * as session from '../session';
import * as days from '../days';
import * as details from '../details';
import * as drivers from '../drivers';
import * as format from '../format';
import * as rowView from '../rowView';
import * as views from '../views';
import * as analyses from '../analyses';
import * as fileKinds from '../fileKinds';
import * as exports from '../export';
import * as pngPainter from '../../export/pngPainter';
import { ensureChartFont } from '../../export/chartFont';
import { planXml, type FixturePlan } from './planXml';
import { callCore } from '../calls';
import type { HandleScope, ScheduleCore } from '../bridge';
import { decodeScheduleText } from '../../worker/decodeScheduleText';

const harness = {
  loadCore,
  compileCore,
  coreVersion,
  ReleasedHandleError,
  readProjectXml,
  writeProjectXml,
  elementNamesOf,
  fieldLossSentence,
  createProjectXmlParser,
  decodeScheduleText,
  session,
  days,
  details,
  drivers,
  format,
  rowView,
  views,
  analyses,
  fileKinds,
  exports,
  pngPainter,
  ensureChartFont,
  planXml,
  callCore,
  /** A small plan written by the test, read into `scope`. */
  readFixture: (core: ScheduleCore, scope: HandleScope, plan: FixturePlan) =>
    readProjectXml(core, new TextEncoder().encode(planXml(plan)), scope).plan,
  /** A small plan's edit session and the editor's view of its rows, held in `scope`. */
  fixtureView(core: ScheduleCore, scope: HandleScope, plan: FixturePlan, query: rowView.RowQuery = {}) {
    const opened = harness.readFixture(core, scope, plan);
    const edits = session.createEditSession(scope, opened, { today: '2024-03-04' });
    return { session: edits, view: rowView.buildRowView(scope, edits, query) };
  },
  parseWithTxml: (text: string) => txmlParse(text),
  parseWithFastXmlParser: (text: string) => new XMLParser().parse(text) as unknown,
  async fetchBytes(path: string): Promise<ArrayBuffer> {
    const response = await fetch(path);
    if (!response.ok) throw new Error(`${path}: ${response.status}`);
    return response.arrayBuffer();
  },
};

export type Harness = typeof harness;

declare global {
  interface Window {
    harness: Harness;
  }
}

window.harness = harness;
