// What the analyses may trust of a plan, by the kind and path of the file it
// was opened from, through the real WebAssembly core in headless Chromium.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openHarness, type HarnessPage } from './testing/harnessPage';

const ALL = ['constraints', 'deadlines', 'baselines', 'actualStarts', 'statusDate', 'activityIds'];
const FROM_VENDRIX =
  'This project came from Vendrix, and the Project XML it opens as does not carry constraints, deadlines or ' +
  'baselines yet, so the checks that need them are not assessed.';
const CONVERTED =
  "This file was converted on Vendrix's servers and arrived without constraints or deadlines the converter " +
  'could read, so the checks that need them are not assessed.';

describe('the analyses in a browser', () => {
  let h: HarnessPage;
  beforeAll(async () => {
    h = await openHarness();
  });
  afterAll(async () => {
    await h?.close();
  });

  it.each([
    ['a local Project XML file', 'site.xml', '/plans/site.xml', { read: ALL, gaps: [], gapNote: null }],
    [
      'a file the cloud converted without telling what it carried',
      'site.mpp',
      '/plans/site.mpp',
      { read: [], gaps: ['constraints', 'baseline'], gapNote: CONVERTED },
    ],
    [
      'a Primavera XML file, sent to the cloud once its content was seen',
      'site.xml',
      '/plans/site.xml',
      { read: [], gaps: ['constraints', 'baseline'], gapNote: CONVERTED },
      '<APIBusinessObjects><Project/></APIBusinessObjects>',
    ],
    [
      'a workspace project, which opens as Project XML',
      'Site.xml',
      'vendrix-workspace://project/abc',
      { read: [], gaps: ['constraints', 'baseline'], gapNote: FROM_VENDRIX },
    ],
  ])('tells what %s carried', async (_label, name, path, expected, content?: string) => {
    const answer = await h.page.evaluate(
      async ({ name, path, content }) => {
        const { loadCore, readFixture, analyses, fileKinds } = window.harness;
        const core = await loadCore();
        const scope = core.openScope();
        const plan = readFixture(core, scope, { name: 'Site', tasks: [{ uid: '1', name: 'One' }] });
        let kind = fileKinds.detectFileKind(name);
        if (content !== undefined) kind = fileKinds.refineFileKind(kind, content);
        const fields = analyses.sourceFieldsOf(plan, kind, path);
        scope.close();
        let released: string | null = null;
        try {
          analyses.sourceFieldsOf(plan, kind, path);
        } catch (error) {
          released = (error as Error).message;
        }
        return { fields, released };
      },
      { name, path, content },
    );
    expect(answer.fields).toEqual(expected);
    expect(answer.released).toBe('The plan is no longer open.');
  });
});
