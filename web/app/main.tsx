import { render } from 'preact';
import { coreVersion, loadCore } from '../core/bridge';

function Home({ version }: { version: string }) {
  return (
    <main class="home">
      <h1>Vendrix Schedule</h1>
      <p data-testid="core-version">Core {version}</p>
    </main>
  );
}

const root = document.getElementById('root');
if (root) {
  void loadCore().then((core) => render(<Home version={coreVersion(core)} />, root));
}
