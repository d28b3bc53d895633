// The stand-in decides like the program's access policy, with the program's texts.
import assert from 'node:assert/strict';
import { afterEach, test } from 'node:test';

import { QuilloraError, invoke } from '../../src/index.js';
import { installQuilloraStandIn } from '../../src/testing/index.js';
import type { QuilloraStandIn, StandInOptions } from '../../src/testing/index.js';

let standIn: QuilloraStandIn | undefined;
afterEach(() => standIn?.uninstall());

async function outcome(options: StandInOptions, command: string, args?: Record<string, unknown>) {
  standIn?.uninstall();
  standIn = installQuilloraStandIn(options);
  try {
    return { ok: await invoke(command, args) };
  } catch (error) {
    assert.ok(error instanceof QuilloraError);
    assert.equal(error.command, command);
    return { err: error.message };
  }
}

const local = { origin: 'local' } as const;
const remote = { origin: 'remote' } as const;
const cases: [string, StandInOptions, string, Record<string, unknown> | undefined, object][] = [
  ['a local page of main reads the title', local, 'plugin:window|title', undefined, { ok: 'Quillora' }],
  ['a remote page is refused', remote, 'plugin:window|title', undefined,
    { err: 'Command plugin:window|title not allowed by ACL' }],
  ['another window is refused', { window: 'side' }, 'plugin:app|name', undefined,
    { err: 'Command plugin:app|name not allowed by ACL' }],
  ['a key outside the table is refused', local, 'plugin:window|set_title', { title: 'x' },
    { err: 'Command plugin:window|set_title not allowed by ACL' }],
  ['keys compare byte for byte', local, 'plugin:Window|inner_size', undefined,
    { err: 'Command plugin:Window|inner_size not allowed by ACL' }],
  ['the whole string is the key', local, 'plugin:window|inner_size|x', undefined,
    { err: 'Command plugin:window|inner_size|x not allowed by ACL' }],
  ['greet is answered for a remote page', remote, 'greet', { name: 'Ada' },
    { ok: "Hello, Ada! You've been greeted from C++!" }],
  ['an allowed key of a missing family', local, 'plugin:tray|new', {}, { err: 'plugin tray not found' }],
  ['developer tools pass the policy and are not an operation', local, 'plugin:webview|internal_toggle_devtools', {},
    { err: 'Command internal_toggle_devtools not found' }],
  ['an unknown application command', local, 'save_file', {}, { err: 'Command save_file not found' }],
  ['a missing argument', local, 'greet', {},
    { err: 'invalid args `name` for command `greet`: command greet missing required key name' }],
  ['an argument of the wrong type', local, 'plugin:path|dirname', { path: 7 },
    { err: 'invalid args `path` for command `dirname`: invalid type: integer `7`, expected a borrowed string' }],
  ['an unknown window label', local, 'plugin:window|inner_size', { label: 'side' }, { err: 'window `side` not found' }],
  ['a base folder that climbs out', local, 'plugin:path|resolve_directory', { directory: 'app_data', path: '../x' },
    { err: 'invalid args `path` for command `resolve_directory`: the path must be relative and stay inside the app_data folder' }],
];

for (const [name, options, command, args, expected] of cases) {
  test(name, async () => assert.deepEqual(await outcome(options, command, args), expected));
}

test('a bytes payload where keys are read', async () => {
  standIn = installQuilloraStandIn();
  await assert.rejects(invoke('plugin:path|basename', new Uint8Array([1, 2])), {
    message: 'invalid args `path` for command `basename`: command basename expected a value for key path ' +
      'but the IPC call used a bytes payload',
  });
});

test('every call is recorded as the program reads it, refused ones too', async () => {
  standIn = installQuilloraStandIn({ origin: 'remote' });
  await invoke('greet', { name: 'Ada', pixels: new Uint8Array([1, 2]) }, { headers: { 'X-Trace': '7' } });
  await assert.rejects(invoke('plugin:app|name'));
  assert.deepEqual(standIn.calls, [
    { command: 'greet', args: { name: 'Ada', pixels: [1, 2] }, options: { headers: { 'X-Trace': '7' } } },
    { command: 'plugin:app|name', args: {} },
  ]);
});

test('the bridge goes on the given test window, with the page API the program defines', async () => {
  const testWindow: Record<string, any> = {};
  const own = installQuilloraStandIn({ target: testWindow, origin: 'remote' });
  assert.equal('__QUILLORA_BRIDGE__' in globalThis, false);
  const bridge = testWindow.__QUILLORA_BRIDGE__;
  assert.equal(await bridge.invoke('greet', { name: 'Ada' }), "Hello, Ada! You've been greeted from C++!");
  await assert.rejects(bridge.events.emit('saved'), (error: unknown) =>
    error === 'Command plugin:event|emit not allowed by ACL');
  own.uninstall();
  assert.equal('__QUILLORA_BRIDGE__' in testWindow, false);
});
