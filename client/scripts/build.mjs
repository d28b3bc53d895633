// Builds the package into a build folder (default: ../build/quillora-client):
//   package/            the package as published: ES modules with type declarations (dist/),
//                       the classic script dist/quillora-client.js, package.json, README.md
//   quillora-client-<version>.tgz   `npm pack` of package/
//   sizes.json          minified and gzipped sizes of the whole API and of greet + event
// The version is the program's (scripts/version.mjs).
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { programVersion } from './version.mjs';

const here = dirname(dirname(fileURLToPath(import.meta.url)));
const out = resolve(process.argv[2] ?? join(here, '..', 'build', 'quillora-client'));
const bin = (name) => join(here, 'node_modules', '.bin', name);

// Writes the version into every emitted file that carries the placeholder.
function stampVersion(folder, version) {
  for (const name of readdirSync(folder)) {
    const file = join(folder, name);
    if (statSync(file).isDirectory()) stampVersion(file, version);
    else if (name.endsWith('.js')) {
      const text = readFileSync(file, 'utf8');
      if (text.includes('@QUILLORA_VERSION@')) writeFileSync(file, text.replaceAll('@QUILLORA_VERSION@', version));
    }
  }
}

// Runs a program; its failure ends this script with its status (it said why itself).
function run(program, args) {
  try {
    execFileSync(program, args, { cwd: here, stdio: 'inherit' });
  } catch (error) {
    process.exit(error.status ?? 1);
  }
}

const esbuild = (args) => run(bin('esbuild'), [...args, '--log-level=warning']);

// The minified and gzipped bytes of a bundle of `source`, an entry module's text.
function bundleSize(source, name) {
  const entry = join(out, 'sizes', name + '.entry.ts');
  const file = join(out, 'sizes', name + '.js');
  mkdirSync(dirname(entry), { recursive: true });
  writeFileSync(entry, source.replaceAll('@SRC@', join(here, 'src')));
  esbuild([entry, '--bundle', '--minify', '--format=esm', '--target=es2020', '--outfile=' + file]);
  return fileSize(file);
}

function fileSize(file) {
  const code = readFileSync(file);
  return { minified: code.length, gzipped: gzipSync(code, { level: 9 }).length };
}

const version = programVersion();
const pkg = join(out, 'package');
rmSync(out, { recursive: true, force: true });
mkdirSync(pkg, { recursive: true });

// ES modules and declarations, type-checked in strict mode on the way.
run(bin('tsc'), ['-p', 'tsconfig.json', '--outDir', join(pkg, 'dist')]);
stampVersion(join(pkg, 'dist'), version);

// The classic script: one file that defines `Quillora` for pages without a bundler.
esbuild(['src/index.ts', '--bundle', '--minify', '--format=iife', '--global-name=Quillora', '--target=es2020',
  '--outfile=' + join(pkg, 'dist', 'quillora-client.js')]);

const manifest = JSON.parse(readFileSync(join(here, 'package.json'), 'utf8'));
writeFileSync(join(pkg, 'package.json'), JSON.stringify({
  name: manifest.name,
  version,
  description: manifest.description,
  license: 'UNLICENSED',
  type: 'module',
  main: './dist/index.js',
  types: './dist/index.d.ts',
  exports: {
    '.': { types: './dist/index.d.ts', default: './dist/index.js' },
    './testing': { types: './dist/testing/index.d.ts', default: './dist/testing/index.js' },
    './classic': './dist/quillora-client.js',
    './package.json': './package.json',
  },
  sideEffects: false,
  files: ['dist', 'README.md'],
}, null, 2) + '\n');
cpSync(join(here, 'README.md'), join(pkg, 'README.md'));
execFileSync('npm', ['pack', '--silent', '--pack-destination', out], { cwd: pkg, stdio: ['ignore', 'ignore', 'inherit'] });

// What a page pays: everything, and only greet with the event API. The entries keep what
// they import reachable, as a page's use of it would.
const sizes = {
  whole: bundleSize("import * as quillora from '@SRC@/index.ts';\n(globalThis as any).quillora = quillora;\n", 'whole'),
  greetAndEvent: bundleSize(
    "import { greet, event } from '@SRC@/index.ts';\n(globalThis as any).page = { greet, event };\n", 'greet-and-event'),
  classicScript: fileSize(join(pkg, 'dist', 'quillora-client.js')),
};
writeFileSync(join(out, 'sizes.json'), JSON.stringify(sizes, null, 2) + '\n');
console.log(`quillora-client ${version} in ${out}`);
for (const [name, size] of Object.entries(sizes)) {
  console.log(`  ${name}: ${size.minified} bytes minified, ${size.gzipped} bytes gzipped`);
}
