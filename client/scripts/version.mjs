// The program's version, from its one home: the `project(... VERSION x.y.z` line of the
// repository's CMakeLists.txt. The package carries the same version.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

export function programVersion() {
  const cmake = readFileSync(join(root, 'CMakeLists.txt'), 'utf8');
  const found = /^project\(\s*\w+\s+VERSION\s+(\d+\.\d+\.\d+)/m.exec(cmake);
  if (!found) throw new Error('no "project(... VERSION x.y.z" line in CMakeLists.txt');
  return found[1];
}
