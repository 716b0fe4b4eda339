// The page gives the tool's answer for the same inputs: each case of
// tests/fronts/cases.json that a person can give the page (python/tests/
// test_fronts_agree.py gives every case to the other fronts) is read through
// the page's file picker in Chromium, and the page's counts lines, problems,
// overview and outcome are compared with the case's answer, the tool's.
//   node --test web/tests/fronts_agree.test.mjs   (after scripts/build.sh dev and scripts/build.sh web)
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { isDeepStrictEqual } from 'node:util';
import { launch } from './engines.mjs';
import { mklog, quickPageUrl, root } from './tool.mjs';

const table = JSON.parse(readFileSync(join(root, 'tests/fronts/cases.json'), 'utf8'));

// The page has no options of the tool's (its filters choose what it shows,
// not what it reads), and its picker chooses only files that are there.
const names = new Set(table.files.map(([name]) => name));
const cases = table.cases.filter((item) => Object.keys(item.options).length === 0 && item.inputs.every((name) => names.has(name)));

// In the page. Each line of #problems: an input's counts line (li.counts)
// or a problem, "INPUT: " then its place (span.where) and what it is.
const shown = () => {
  const lines = [...document.querySelectorAll('#problems li')];
  const problems = lines.filter((line) => !line.classList.contains('counts')).map((line) => {
    const where = line.querySelector('.where');
    return [line.firstChild.textContent.replace(/: $/, ''), where ? where.textContent : null, line.lastChild.textContent];
  });
  const tables = [...document.querySelectorAll('#overview table.overview')].map((node) => ({
    name: node.closest('details')?.querySelector('summary').textContent ?? null,
    rows: [...node.tBodies[0].rows].map((row) => [...row.cells].map((cell, index) => (index === 4 ? cell.textContent.replaceAll(',', '') : cell.textContent))),
  }));
  return {
    outcome: document.getElementById('outcome').dataset.outcome,
    counts: lines.filter((line) => line.classList.contains('counts')).map((line) => line.textContent),
    problems,
    tables,
  };
};

// The page's counts line names the format it read the input as ("INPUT:
// FORMAT: COUNTS"), which the tool's line leaves out: that is put aside.
const withoutFormat = (line) => line.replace(/^(.*): [^:]*: (\d+ records? read[ ,].*)$/, '$1: $2');

// A summary row as the page's overview shows it: the names it gives where
// no computer or adapter is named, the times without the ISO 8601 letters.
const time = (iso) => iso.replace('T', ' ').replace('Z', '');
const cells = (row) => [row.computer || 'none named', row.adapter ?? 'no adapter named', row.family, row.event, String(row.count), time(row.first_seen), time(row.last_seen)];

// The case's rows as the page's tables lay them out: over all inputs first
// (the one input's own, when there is one), then each input's, under the
// input's name, in the order the page lists its inputs (`pageNames`): an
// input whose events were all read before has no rows, and a table of its
// own all the same.
function expectedTables(rows, pageNames) {
  const runs = [];
  for (const row of rows) {
    if (runs.at(-1)?.name !== row.summary_of) runs.push({ name: row.summary_of, rows: [] });
    runs.at(-1).rows.push(cells(row));
  }
  const all = runs.find((run) => run.name === '(all inputs)');
  if (!all) return [{ name: null, rows: runs[0]?.rows ?? [] }];
  const own = runs.filter((run) => run !== all);
  const tables = [{ name: null, rows: all.rows }];
  for (const name of pageNames) tables.push({ name, rows: own[0]?.name === name ? own.shift().rows : [] });
  return [...tables, ...own];
}

describe('the page gives the tool\'s answer', () => {
  let directory;
  let browser;

  before(async () => {
    directory = mkdtempSync(join(tmpdir(), 'zivirozo-fronts-'));
    for (const [name, recipe] of table.files) {
      const made = spawnSync('bash', ['-c', recipe], { cwd: directory, env: { ...process.env, MKLOG: resolve(mklog) }, encoding: 'utf8' });
      assert.equal(made.status, 0, `${name}: ${made.stderr}`);
      assert.ok(existsSync(join(directory, name)), `the recipe of ${name} made no such file`);
    }
    browser = await launch('chromium', quickPageUrl);
  });

  after(async () => {
    await browser?.quit();
    if (directory) rmSync(directory, { recursive: true, force: true });
  });

  for (const item of cases) {
    test(`the page on ${item.name} (${item.inputs.join(' ')})`, async () => {
      const page = await browser.open();
      await page.waitFor(() => document.body.dataset.state === 'idle', undefined, 60_000);
      await page.choose(item.inputs.map((name) => join(directory, name)));
      // Until the page has taken the files and read them.
      await page.waitFor(() => document.body.dataset.state === 'idle' && document.getElementById('outcome').dataset.outcome !== '', undefined, 120_000);
      const answer = await page.evaluate(shown);
      answer.counts = answer.counts.map(withoutFormat);
      await page.close();
      const expected = {
        outcome: item.outcome,
        counts: item.counts,
        problems: item.problems,
        tables: expectedTables(item.summary, answer.tables.slice(1).map((node) => node.name)),
      };
      const differences = Object.keys(expected).filter((piece) => !isDeepStrictEqual(answer[piece], expected[piece]))
        .map((piece) => `  ${piece}: the page gives ${JSON.stringify(answer[piece])}\n  ${' '.repeat(piece.length)}  the table says ${JSON.stringify(expected[piece])}`);
      assert.ok(differences.length === 0, `the page on ${item.name} (${item.inputs.join(' ')}):\n${differences.join('\n')}`);
    });
  }
});
