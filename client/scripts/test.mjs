// The package's own checks, after scripts/build.mjs built it into the same build folder:
//   types   tests/types compiled with `tsc --noEmit` (its expect-error lines must fail)
//   unit    tests/unit compiled and run with node's test runner against the stand-in
//   consumer  tests/consumer compiled against quillora-client-<version>.tgz unpacked as a
//             page's build installs it (its name, exports map and declarations)
//
//   node scripts/test.mjs types|unit|consumer [<build folder>]
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, readdirSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { programVersion } from './version.mjs';

const here = dirname(dirname(fileURLToPath(import.meta.url)));
const [what, folder] = process.argv.slice(2);
const out = resolve(folder ?? join(here, '..', 'build', 'quillora-client'));
const tsc = join(here, 'node_modules', '.bin', 'tsc');
// Runs a program; its failure ends this script with its status (it said why itself).
function run(program, args) {
  try {
    execFileSync(program, args, { cwd: here, stdio: 'inherit' });
  } catch (error) {
    process.exit(error.status ?? 1);
  }
}

if (what === 'types') {
  run(tsc, ['-p', 'tests/types/tsconfig.json']);
} else if (what === 'unit') {
  const compiled = join(out, 'unit');
  run(tsc, ['-p', 'tsconfig.tests.json', '--outDir', compiled]);
  // The version the build wrote into the package.
  const version = JSON.parse(readFileSync(join(out, 'package', 'package.json'), 'utf8')).version;
  const stamped = join(compiled, 'src', 'testing', 'index.js');
  writeFileSync(stamped, readFileSync(stamped, 'utf8').replaceAll('@QUILLORA_VERSION@', version));
  writeFileSync(join(compiled, 'package.json'), '{"type": "module"}\n');
  const tests = readdirSync(join(compiled, 'tests', 'unit')).filter((f) => f.endsWith('.test.js'));
  // same-answers.test.js reads the end-to-end test's calls and the program's answers.
  process.env.QUILLORA_SOURCE_DIR = join(here, '..');
  run(process.execPath, ['--test', ...tests.map((f) => join(compiled, 'tests', 'unit', f))]);
} else if (what === 'consumer') {
  const consumer = join(out, 'consumer');
  rmSync(consumer, { recursive: true, force: true });
  mkdirSync(join(consumer, 'node_modules'), { recursive: true });
  cpSync(join(here, 'tests', 'consumer'), consumer, { recursive: true });
  run('tar', ['-xzf', join(out, `quillora-client-${programVersion()}.tgz`), '-C', join(consumer, 'node_modules')]);
  renameSync(join(consumer, 'node_modules', 'package'), join(consumer, 'node_modules', 'quillora-client'));
  writeFileSync(join(consumer, 'package.json'), '{"type": "module"}\n');
  run(tsc, ['-p', join(consumer, 'tsconfig.json')]);
} else {
  console.error('usage: node scripts/test.mjs types|unit|consumer [<build folder>]');
  process.exit(2);
}
