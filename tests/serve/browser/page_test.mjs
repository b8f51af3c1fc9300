// The what-if page of hrg serve in headless Chromium, driven by playwright-core:
// load it, fill a case, group it and compare the HRG shown with the plug-in's,
// see the errors next to their fields, load an example, copy the case as JSON,
// and expand an explanation. Screenshots go to HRG_ARTIFACTS.
//
// Environment: HRG_CLI_PATH (the hrg tool), HRG_SOURCE_DIR, HRG_PLAYWRIGHT_DIR
// (the folder where setup.sh installed playwright-core), HRG_ARTIFACTS (a folder for the
// screenshots), HRG_CHROMIUM (the browser; default: chromium on PATH).
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const kStandardKey = 'PX_7719lanterns';
const kTestLimitMs = 180000;

const cli = process.env.HRG_CLI_PATH;
const source = process.env.HRG_SOURCE_DIR;
const artifacts = process.env.HRG_ARTIFACTS;
const require = createRequire(path.join(process.env.HRG_PLAYWRIGHT_DIR, 'package.json'));
const { chromium } = require('playwright-core');

function findChromium() {
  if (process.env.HRG_CHROMIUM) return process.env.HRG_CHROMIUM;
  for (const directory of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(directory, name);
      if (existsSync(candidate)) return candidate;
    }
  }
  throw new Error('chromium is not on PATH (scripts/install-deps.sh installs it; HRG_CHROMIUM names another)');
}

// hrg serve on a free port of its own choosing; resolves once it listens.
function startServe() {
  const server = spawn(cli, ['serve', '--port', '0', '--key', kStandardKey, '--threads', '4'],
    { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  const listening = new Promise((resolve, reject) => {
    server.stderr.on('data', (chunk) => {
      log += chunk;
      const match = /listening on (http:\/\/127\.0\.0\.1:\d+\/)/.exec(log);
      if (match) resolve(match[1]);
    });
    server.on('exit', (code) => reject(new Error(`hrg serve ended (${code}):\n${log}`)));
  });
  return { server, listening, log: () => log };
}

// What the plug-in answers to `request`, through `hrg group` (CS_Process).
function pluginResponse(request) {
  const run = spawnSync(cli, ['group', '-q', '--key', kStandardKey], { input: `${JSON.stringify(request)}\n` });
  assert.equal(run.status, 0, run.stderr.toString());
  return JSON.parse(run.stdout.toString());
}

// The text of `hrg` in the plain sample Code.csv.
function codeText(hrg) {
  const row = readFileSync(path.join(source, 'data/sample/Code.csv'), 'utf8').split('\n')
    .map((line) => line.split(',')).find((cells) => cells[2] === hrg);
  return row ? row.slice(3).join(',') : '';
}

async function caseJson(page) {
  return JSON.parse(await page.locator('#json').inputValue());
}

async function step(name, body) {
  process.stdout.write(`page test: ${name}\n`);
  await body();
}

async function main() {
  mkdirSync(artifacts, { recursive: true });
  const serve = startServe();
  const url = await serve.listening;
  const browser = await chromium.launch({ executablePath: findChromium(), headless: true });
  try {
    const context = await browser.newContext({ viewport: { width: 1440, height: 1000 } });
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: url.replace(/\/$/, '') });
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
    await page.goto(url);
    await page.waitForSelector('body[data-ready="true"]');
    const episode = page.locator('fieldset[data-episode="0"]');

    await step('the form is built from the schema', async () => {
      const modes = await page.locator('#mode option').evaluateAll((options) => options.map((o) => o.value));
      assert.deepEqual(modes, ['APC', 'NAC', 'EM', 'ACC', 'NCC', 'PCC', 'NRD']);
      await page.selectOption('#mode', 'APC');
      // The defaults of the schema are filled in.
      assert.equal(await episode.getByRole('textbox', { name: 'PROCODET', exact: true }).inputValue(), 'XXX');
    });

    await step('a case typed in: codes upper-cased as typed, rows added and removed', async () => {
      const fill = async (name, value) => episode.getByRole('textbox', { name, exact: true }).fill(value);
      for (const [name, value] of [['PROCODET', 'RX1'], ['Age', '65'], ['ADMIMETH', '21'], ['EpiDur', '3']]) {
        await fill(name, value);
      }
      for (const code of ['i219', 'e119', 'x999', 'i10x']) {
        await episode.getByRole('button', { name: 'Add a Diagnosis' }).click();
        await page.keyboard.type(code);
      }
      assert.equal(await episode.getByRole('textbox', { name: 'Diagnosis 1', exact: true }).inputValue(), 'I219');
      await episode.getByRole('button', { name: 'Remove Diagnosis 3' }).click();
      assert.deepEqual((await caseJson(page)).Spell.Episodes[0].Diagnosis, ['I219', 'E119', 'I10X']);
    });

    await step('Group shows the plug-in\'s HRG with its text and every output field', async () => {
      await page.click('#group');
      await page.waitForSelector('#hrg');
      const request = await caseJson(page);
      const expected = pluginResponse(request);
      const shown = await page.locator('#hrg').getAttribute('data-hrg');
      assert.equal(shown, expected.HRG);
      assert.equal(shown, 'EB10B');
      assert.equal(await page.locator('#hrg-text').textContent(), codeText('EB10B'));
      const schema = await (await fetch(`${url}v1/schema`)).json();
      const apc = schema.SpellEpisode.Modes.find((mode) => mode.Name === 'APC');
      // Every output field, each with the plug-in's value (its text after
      // it, for an HRG).
      const outputs = [['#spell-result', apc.OutputSpellFields, expected],
        ['.episode-result[data-episode="0"]', apc.OutputEpisodeFields, expected.Episodes[0]]];
      for (const [where, fields, record] of outputs) {
        for (const field of fields.filter((f) => f.Name !== 'Id' && f.Type !== 'errorarray')) {
          const cell = page.locator(`${where} tr[data-output="${field.Name}"] td`);
          const value = record[field.Name];
          const wanted = value === undefined ? '—' : Array.isArray(value) ? (value.join(', ') || '(none)') : value;
          assert.equal((await cell.textContent()).slice(0, wanted.length), wanted, `${where} ${field.Name}`);
        }
      }
      assert.match(await page.locator('#tables').textContent(), /Lists\.csv\.enc [0-9a-f]{12}/);
      await page.screenshot({ path: path.join(artifacts, 'page.png'), fullPage: true });
    });

    await step('the case copies as JSON', async () => {
      await page.click('#copy-json');
      const copied = JSON.parse(await page.evaluate(() => navigator.clipboard.readText()));
      assert.deepEqual(copied, await caseJson(page));
      assert.equal(copied.Group, 'APC');
    });

    await step('errors stand next to the fields they concern', async () => {
      await episode.getByRole('textbox', { name: 'Diagnosis 1', exact: true }).fill('W199');
      await page.click('#group');
      const error = episode.locator('[data-field="Diagnosis"] .row[data-row="0"] .field-error');
      await error.waitFor();
      assert.match(await error.textContent(), /Invalid Primary Diagnosis.*W199/);
      assert.equal(await page.locator('#hrg').getAttribute('data-hrg'), pluginResponse(await caseJson(page)).HRG);
      await page.screenshot({ path: path.join(artifacts, 'page-errors.png'), fullPage: true });
    });

    await step('an episode added carries the fields the schema persists', async () => {
      await page.click('#add-episode');
      const second = page.locator('fieldset[data-episode="1"]');
      assert.equal(await second.getByRole('textbox', { name: 'Age', exact: true }).inputValue(), '65');
      assert.equal(await second.getByRole('textbox', { name: 'Id', exact: true }).inputValue(), '2');
      await page.click('#group');
      await page.locator('.episode-result[data-episode="1"]').waitFor();
      await second.getByRole('button', { name: 'Remove episode 2' }).click();
      assert.equal(await page.locator('fieldset.episode').count(), 1);
    });

    await step('Load example fills a bundled example, which groups as the golden file says', async () => {
      await page.selectOption('#mode', 'EM');
      const first = await page.locator('#example option').first().textContent();
      await page.click('#load-example');
      await page.click('#group');
      await page.waitForSelector('#hrg');
      const lines = readFileSync(path.join(source, 'examples/em.jsonl'), 'utf8').trim().split('\n');
      const index = lines.findIndex((line) => JSON.parse(line).Spell.Id === first);
      const golden = JSON.parse(readFileSync(path.join(source, 'examples/expected/em.jsonl'), 'utf8').trim().split('\n')[index]);
      assert.equal(await page.locator('#hrg').getAttribute('data-hrg'), golden.Episodes[0].HRG);
      // The example asks for further spell items, which are shown too.
      assert.equal(await page.locator('#spell-result tr[data-output="PINV"] td').textContent(), golden.PINV);
    });

    await step('the explanation is an expandable list of steps with their table rows', async () => {
      const health = await (await fetch(`${url}v1/health`)).json();
      if (!health.Explain) {
        // This build's engine has no explanations: the page is given a
        // response with one, in the engine's format, to show.
        process.stdout.write('page test: (no explanations in this build: a response with one is given to the page)\n');
        await page.route('**/v1/health', (route) => route.fulfill({ json: { ...health, Explain: true } }));
        await page.route('**/v1/explain', async (route) => {
          const grouped = await route.fetch({ url: `${url}v1/group` });
          const response = await grouped.json();
          response.Explain = {
            Spell: [],
            Episodes: response.Episodes.map((each) => [
              { Step: 'validation', Errors: [] },
              { Step: 'trigger search', Hrg: each.HRG, Rows: [{ Table: 'TriggerAndRulesToHrg.csv', Line: 2 }], Codes: ['01', '14'] },
            ]),
          };
          await route.fulfill({ json: response });
        });
        await page.reload();
        await page.waitForSelector('body[data-ready="true"]');
        await page.selectOption('#mode', 'EM');
        await page.click('#load-example');
      }
      await page.click('#group');
      await page.locator('#explain').waitFor();
      await page.click('#explain > summary');
      await page.click('#explain details.steps > summary');
      await page.click('#explain details.step:last-of-type > summary');
      const rows = page.locator('#explain li.cited-row code');
      assert.ok(await rows.count() > 0, 'the steps cite table rows');
      assert.match(await rows.first().textContent(), /^[A-Za-z]+\.csv:\d+$/);
      await page.screenshot({ path: path.join(artifacts, 'page-explanation.png'), fullPage: true });
    });

    assert.deepEqual(problems, [], 'the page reported errors');
  } finally {
    await browser.close();
    serve.server.kill('SIGTERM');
  }
  const code = serve.server.exitCode ?? await new Promise((resolve) => serve.server.on('exit', resolve));
  assert.equal(code, 0, `hrg serve did not stop cleanly:\n${serve.log()}`);
  process.stdout.write(`page test: passed; screenshots in ${artifacts}\n`);
}

const limit = setTimeout(() => { console.error('page test: timed out'); process.exit(1); }, kTestLimitMs);
main().then(() => { clearTimeout(limit); }, (error) => {
  console.error(`page test: FAILED: ${error.stack || error}`);
  process.exit(1);
});
