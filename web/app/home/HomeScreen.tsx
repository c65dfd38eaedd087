// What shows while no plan is open: the product, the card to open a file, the privacy
// line, the Recent list, and the version in the status bar. It acts only through the
// controller.
import { useState } from 'preact/hooks';
import { homeCommands } from '../../commands/homeCommands';
import { useKeyboardCommands } from '../../commands/useKeyboardCommands';
import type { FileHandle, RecentFile } from '../../platform/desktopHost';
import type { HostPlatform } from '../../platform/platform';
import { ActionButton } from '../../widgets/buttons';
import { BrandMark, FileIcon, OpenFileIcon, ShieldCheckIcon } from '../../widgets/icons';
import { openedWhenLabel, RECENT_SHOWN_COUNT } from './homeTexts';

/** What the home screen needs of the controller. */
export interface HomeController {
  readonly recent: readonly RecentFile[];
  pickAndOpen(): Promise<void>;
  openFile(file: FileHandle): Promise<void>;
  /** The Excel import template; absent in a build without the cloud service. */
  downloadTemplate?: () => Promise<string>;
}

export interface HomeScreenProps {
  ctl: HomeController;
  platform: HostPlatform;
  platformLabel: string;
  appVersion: string;
  /** Today, for "Opened today" and "Yesterday" (tests fix it). */
  now?: Date;
}

type TemplateStatus = { tone: 'info' | 'error'; text: string } | null;

function OpenFileCard({ ctl }: { ctl: HomeController }) {
  const [running, setRunning] = useState(false);
  const [status, setStatus] = useState<TemplateStatus>(null);
  const downloadTemplate = ctl.downloadTemplate;
  const download = async () => {
    if (!downloadTemplate) return;
    setRunning(true);
    try {
      const name = await downloadTemplate();
      setStatus({ tone: 'info', text: `Saved ${name}. Add one row per task, then open it here.` });
    } catch (error) {
      const message = error instanceof Error && error.message ? error.message : '';
      setStatus({ tone: 'error', text: message || 'The template could not be downloaded.' });
    } finally {
      setRunning(false);
    }
  };
  return (
    <section class="vr-card vr-open-card" aria-labelledby="vr-open-card-title">
      <div class="vr-open-card-icon">
        <OpenFileIcon />
      </div>
      <div class="vr-open-card-main">
        <div>
          <h2 id="vr-open-card-title" class="vr-card-title">
            Open a project file
          </h2>
          <p class="vr-small">.mpp and Project XML, Primavera .xer, ProjectLibre, Excel, CSV and more.</p>
        </div>
        <div class="vr-open-card-actions">
          <ActionButton tone="primary" size="large" onClick={() => void ctl.pickAndOpen()}>
            Open a file
          </ActionButton>
          {downloadTemplate && (
            <ActionButton
              size="large"
              disabled={running}
              title="A workbook to plan in Excel. Add one row per task, then open it here."
              onClick={() => void download()}
            >
              Download the Excel template
            </ActionButton>
          )}
        </div>
        {status && (
          <p
            class="vr-status-line"
            data-tone={status.tone}
            role={status.tone === 'error' ? 'alert' : 'status'}
          >
            {status.text}
          </p>
        )}
        <p class="vr-tiny">or drop a file anywhere in this window</p>
      </div>
    </section>
  );
}

function RecentFileRow({ file, now, onOpen }: { file: RecentFile; now: Date; onOpen: () => void }) {
  return (
    <li>
      <button type="button" class="vr-list-row" title={file.path} onClick={onOpen}>
        <FileIcon />
        <span class="vr-list-row-main">
          <span class="vr-list-row-name">{file.name}</span>
          {file.location && <span class="vr-list-row-meta">{file.location}</span>}
        </span>
        <span class="vr-list-row-when">{openedWhenLabel(file.openedAt, now)}</span>
      </button>
    </li>
  );
}

function RecentFilesPanel({ ctl, now }: { ctl: HomeController; now: Date }) {
  const [showAll, setShowAll] = useState(false);
  const recent = ctl.recent;
  if (recent.length === 0) return null;
  const shown = showAll ? recent : recent.slice(0, RECENT_SHOWN_COUNT);
  return (
    <section class="vr-home-section" aria-labelledby="vr-recent-title">
      <div class="vr-home-section-head">
        <h2 id="vr-recent-title">Recent</h2>
      </div>
      <ul class="vr-list" data-testid="recent-files">
        {shown.map((file) => (
          <RecentFileRow
            key={file.path}
            file={file}
            now={now}
            onOpen={() => void ctl.openFile({ path: file.path, name: file.name })}
          />
        ))}
      </ul>
      {recent.length > RECENT_SHOWN_COUNT && (
        <button type="button" class="vr-link-btn vr-list-more" onClick={() => setShowAll(!showAll)}>
          {showAll ? 'Show fewer' : `Show all ${recent.length}`}
        </button>
      )}
    </section>
  );
}

export function HomeScreen({ ctl, platform, platformLabel, appVersion, now }: HomeScreenProps) {
  useKeyboardCommands(
    homeCommands.keyHandlers(() => ({ actions: { open: () => void ctl.pickAndOpen() } })),
    platform,
  );
  const today = now ?? new Date();
  return (
    <>
      <main class="vr-home" data-testid="home-screen">
        <div class="vr-home-inner">
          <header class="vr-home-title">
            <BrandMark size={40} />
            <div>
              <h1>Vendrix Schedule</h1>
              <p class="vr-home-subtitle">
                Open, edit, save and share Microsoft Project files. Free, no account needed until you publish.
              </p>
            </div>
          </header>
          <OpenFileCard ctl={ctl} />
          <p class="vr-privacy">
            <ShieldCheckIcon size={18} />
            <span>
              Project XML opens on this machine. Other formats are converted on Vendrix's servers, and the
              uploaded copy is deleted within 24 hours.
            </span>
          </p>
          <RecentFilesPanel ctl={ctl} now={today} />
        </div>
      </main>
      <footer class="vr-statusbar" data-testid="home-status">
        <span>{`Vendrix Schedule ${appVersion} for ${platformLabel}`}</span>
      </footer>
    </>
  );
}
