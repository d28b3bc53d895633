// The stand-in gives the program's answers: the calls of the end-to-end test's page
// (tests/e2e/pages/client_cases.js), made through the package against the stand-in, get what
// the real program answers them (tests/e2e/client_answers.json, which tests/e2e/test_client.py
// holds the program to).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { runInThisContext } from 'node:vm';

import * as quillora from '../../src/index.js';
import { installQuilloraStandIn } from '../../src/testing/index.js';

// scripts/test.mjs names the repository's folder.
const root = process.env.QUILLORA_SOURCE_DIR ?? '';
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

test('the stand-in answers the end-to-end page\'s calls as the program does', async () => {
  runInThisContext(readFileSync(join(root, 'tests', 'e2e', 'pages', 'client_cases.js'), 'utf8'));
  const run = (globalThis as unknown as { runClientCases: Function }).runClientCases;
  const expected = JSON.parse(readFileSync(join(root, 'tests', 'e2e', 'client_answers.json'), 'utf8'));
  const standIn = installQuilloraStandIn();
  try {
    const { results } = await run(quillora, sleep);
    const differing = Object.keys(expected).filter((name) => {
      try {
        assert.deepEqual(results[name], expected[name]);
        return false;
      } catch {
        return true;
      }
    });
    assert.deepEqual(differing.map((name) => ({ name, got: results[name], program: expected[name] })), []);
    assert.ok(Object.keys(expected).length > 50);
  } finally {
    standIn.uninstall();
  }
});
