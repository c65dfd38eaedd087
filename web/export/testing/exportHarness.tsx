// The page side of the export dialog's browser tests and screenshots: a plan
// read by the real core, its session and the dialog mounted over it as the
// editor mounts it, with the dialog's actions recorded (and made to fail on
// request) instead of reaching a shell.
import { render } from 'preact';
import { useState } from 'preact/hooks';
import '../../app/styles/index.css';
import { loadCore, type ScheduleCore } from '../../core/bridge';
import { buildRowView } from '../../core/rowView';
import { createEditSession, type EditSessionHandle } from '../../core/session';
import { readProjectXml } from '../../core/xml';
import { planXml, type FixturePlan } from '../../core/testing/planXml';
import { ExportDialog, type ChartSource } from '../ExportDialog';
import type { ExportIntent } from '../exportChoices';
import { PrintSheet, type PrintPlan } from '../PrintSheet';

export interface MountOptions {
  fixture?: FixturePlan;
  /** A file under the page's samples link. */
  sample?: string;
  intent?: ExportIntent;
  initialContent?: 'chart' | 'table';
  canCopy?: boolean;
  canPrint?: boolean;
  /** The copy to the clipboard fails with this message. */
  copyFails?: string;
  /** The PDF's target is picked only when the test lets it go. */
  holdPdf?: boolean;
}

interface Recorded {
  pdfs: { size: number; pages: number; head: string }[];
  pngs: number[];
  copies: number[];
  prints: { pages: number; width: number; height: number }[];
  closes: number;
}

let core: ScheduleCore | null = null;
let releasePdf: (() => void) | null = null;
const recorded: Recorded = { pdfs: [], pngs: [], copies: [], prints: [], closes: 0 };

async function sessionOf(options: MountOptions): Promise<EditSessionHandle> {
  core ??= await loadCore();
  const scope = core.openScope();
  const bytes = options.sample
    ? new Uint8Array(await (await fetch(`/samples/${options.sample}`)).arrayBuffer())
    : new TextEncoder().encode(planXml(options.fixture ?? { tasks: [] }));
  const plan = readProjectXml(core, bytes, scope).plan;
  return createEditSession(scope, plan, { today: '2024-03-06' });
}

function Mounted({ session, options }: { session: EditSessionHandle; options: MountOptions }) {
  const [open, setOpen] = useState(true);
  const [printPlan, setPrintPlan] = useState<PrintPlan | null>(null);
  const source: ChartSource = { core: session.core, rows: (scope) => buildRowView(scope, session, {}) };
  const [stableSource] = useState(source);
  return (
    <div class="vr-app">
      <button type="button" data-testid="reopen" onClick={() => setOpen(true)}>
        Export
      </button>
      <ExportDialog
        open={open}
        onClose={() => {
          recorded.closes += 1;
          setOpen(false);
        }}
        intent={options.intent ?? 'export'}
        initialContent={options.initialContent ?? 'chart'}
        source={stableSource}
        title={session.plan.info().name || 'plan.xml'}
        canCopy={options.canCopy ?? true}
        siteUrl="https://www.vendrix.example"
        undrawnBaseline={null}
        now={() => new Date(2024, 2, 6, 9, 30)}
        onExportPdf={async (bytes, pages) => {
          if (options.holdPdf) await new Promise<void>((resolve) => (releasePdf = resolve));
          recorded.pdfs.push({
            size: bytes.length,
            pages,
            head: new TextDecoder().decode(bytes.subarray(0, 8)),
          });
          setOpen(false);
        }}
        onExportPng={(bytes) => {
          recorded.pngs.push(bytes.length);
          setOpen(false);
        }}
        onCopyPng={(bytes) => {
          if (options.copyFails) throw new Error(options.copyFails);
          recorded.copies.push(bytes.length);
          setOpen(false);
        }}
        {...(options.canPrint === false
          ? {}
          : {
              onPrint: (plan: PrintPlan) => {
                recorded.prints.push({ pages: plan.pages.length, width: plan.width, height: plan.height });
                setPrintPlan(plan);
              },
            })}
      />
      {printPlan && <PrintSheet plan={printPlan} />}
    </div>
  );
}

const exportHarness = {
  async mount(options: MountOptions): Promise<void> {
    const session = await sessionOf(options);
    const root = document.getElementById('root')!;
    render(null, root);
    render(<Mounted session={session} options={options} />, root);
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  },
  recorded: () => recorded,
  releasePdf: () => releasePdf?.(),
};

export type ExportHarness = typeof exportHarness;

declare global {
  interface Window {
    exportHarness: ExportHarness;
  }
}

window.exportHarness = exportHarness;
