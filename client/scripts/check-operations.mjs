// Checks that the package's copy of the access policy's allowed operation keys
// (src/testing/allowed-operations.ts) is the program's table (src/policy/allowed_operations.cpp):
// the same keys in the same order. Prints one line per difference and exits with 1 on any.
// The program's own tests check that table against the registered families
// (tests/unit/shell/operation_keys_test.cpp); the package's type map is checked against this
// list by tests/types/operations.ts.
//
//   node scripts/check-operations.mjs [<allowed_operations.cpp> <allowed-operations.ts>]
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(dirname(fileURLToPath(import.meta.url)));
const [cppFile = join(here, '..', 'src', 'policy', 'allowed_operations.cpp'),
  tsFile = join(here, 'src', 'testing', 'allowed-operations.ts')] = process.argv.slice(2);

// The quoted texts between `start` and `end` in `file`, comments left out.
function keys(file, start, end, quote) {
  const text = readFileSync(file, 'utf8');
  const from = text.indexOf(start);
  const to = text.indexOf(end, from);
  if (from < 0 || to < 0) throw new Error(`${file}: no table between "${start}" and "${end}"`);
  const body = text.slice(from, to).replace(/\/\/[^\n]*/g, '');
  return [...body.matchAll(new RegExp(`${quote}([^${quote}]*)${quote}`, 'g'))].map((m) => m[1]);
}

const program = keys(cppFile, 'kKeys', 'static_assert', '"');
const pkg = keys(tsFile, 'ALLOWED_OPERATIONS', 'as const', "'");
const problems = [];
for (const key of program) if (!pkg.includes(key)) problems.push(`missing from the package: ${key}`);
for (const key of pkg) if (!program.includes(key)) problems.push(`not allowed by the program: ${key}`);
if (!problems.length && program.join('\n') !== pkg.join('\n')) problems.push('the same keys in another order');
if (program.length === 0) problems.push(`${cppFile}: no keys found`);

if (problems.length) {
  console.error(`${tsFile} differs from ${cppFile}:\n  ${problems.join('\n  ')}`);
  process.exit(1);
}
console.log(`${pkg.length} operation keys: the package agrees with the program's access policy`);
