// scripts/check-operations.mjs must fail, naming the key, when the program's table gains a key
// the package lacks, loses one the package has, or orders them otherwise.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(dirname(fileURLToPath(import.meta.url)));
const table = join(here, '..', 'src', 'policy', 'allowed_operations.cpp');
const copy = join(here, 'src', 'testing', 'allowed-operations.ts');
const original = readFileSync(table, 'utf8');
const folder = mkdtempSync(join(tmpdir(), 'quillora-check-'));

const cases = [
  ['a key the package lacks', original.replace('"plugin:app|name",', '"plugin:app|name",\n    "plugin:app|icon",'),
    'missing from the package: plugin:app|icon'],
  ['a key the program dropped', original.replace('"plugin:app|version",', ''),
    'not allowed by the program: plugin:app|version'],
  ['another order', original.replace('"plugin:app|name",\n    "plugin:app|version",', '"plugin:app|version",\n    "plugin:app|name",'),
    'the same keys in another order'],
];
for (const [name, text, expected] of cases) {
  assert.notEqual(text, original, name + ': the fixture did not change the table');
  const file = join(folder, 'allowed_operations.cpp');
  writeFileSync(file, text);
  const run = spawnSync(process.execPath, [join(here, 'scripts', 'check-operations.mjs'), file, copy], { encoding: 'utf8' });
  assert.equal(run.status, 1, name);
  assert.ok(run.stderr.includes(expected), name + ': ' + run.stderr);
}
console.log('check-operations.mjs fails for each of ' + cases.length + ' differences');
