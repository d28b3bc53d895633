// Events through the stand-in: the page's own and those the program sends.
import assert from 'node:assert/strict';
import { afterEach, beforeEach, test } from 'node:test';

import { QuilloraError, event } from '../../src/index.js';
import type { Event } from '../../src/index.js';
import { installQuilloraStandIn } from '../../src/testing/index.js';
import type { QuilloraStandIn } from '../../src/testing/index.js';

let standIn: QuilloraStandIn;
beforeEach(() => (standIn = installQuilloraStandIn()));
afterEach(() => standIn.uninstall());

// Collects what a listener hears; `settled` waits until every delivery so far has run.
function recorder<T>() {
  const heard: Event<T>[] = [];
  return { heard, handler: (e: Event<T>) => void heard.push(e) };
}
const settled = () => new Promise((resolve) => setTimeout(resolve, 5));

test('emit reaches every listener; emitTo only the untargeted ones and those of its target', async () => {
  const any = recorder<unknown>();
  const main = recorder<unknown>();
  const side = recorder<unknown>();
  await event.listen('saved', any.handler);
  await event.listen('saved', main.handler, { target: 'main' });
  await event.listen('saved', side.handler, { target: 'side' });
  await event.emit('saved', { file: 'a.txt' });
  await event.emitTo('main', 'saved', 2);
  await event.emit('other');
  await settled();
  assert.deepEqual(any.heard.map((e) => [e.event, e.payload]), [['saved', { file: 'a.txt' }], ['saved', 2]]);
  assert.deepEqual(main.heard.map((e) => e.payload), [{ file: 'a.txt' }, 2]);
  assert.deepEqual(side.heard.map((e) => e.payload), [{ file: 'a.txt' }]);
  assert.equal(typeof any.heard[0].id, 'number');
});

test('once hears one event; unlisten stops a listener and later calls do nothing', async () => {
  const first = recorder<number>();
  const all = recorder<number>();
  await event.once<'tick', number>('tick', first.handler);
  const stop = await event.listen<'tick', number>('tick', all.handler);
  await event.emit('tick', 1);
  await settled();
  await event.emit('tick', 2);
  await settled();
  await stop();
  await stop();
  await event.emit('tick', 3);
  await settled();
  assert.deepEqual(first.heard.map((e) => e.payload), [1]);
  assert.deepEqual(all.heard.map((e) => e.payload), [1, 2]);
  assert.equal(standIn.listenerCount('tick'), 0);
  assert.equal(standIn.calls.filter((c) => c.command === 'plugin:event|unlisten').length, 2);
});

test('the program\'s own events arrive with their payloads', async () => {
  const menu = recorder<{ id: string }>();
  const drops = recorder<{ paths: string[] }>();
  await event.listen('menu-event', menu.handler, { target: 'main' });
  await event.listen('drag-drop', drops.handler);
  standIn.emit('menu-event', { id: 'save' }, 'main');
  standIn.emit('menu-event', { id: 'elsewhere' }, 'side');
  standIn.emit('drag-drop', { paths: ['/home/ada/a.txt'], position: { x: 3, y: 4 } }, 'main');
  await settled();
  assert.deepEqual(menu.heard.map((e) => e.payload.id), ['save']);
  assert.deepEqual(drops.heard.map((e) => e.payload.paths), [['/home/ada/a.txt']]);
});

test('event names are checked, and a refused page cannot listen', async () => {
  await assert.rejects(event.listen('bad name', () => undefined), {
    message: "invalid args `event` for command `listen`: use one or more letters, digits, '-', '/', ':' or '_'",
    command: 'plugin:event|listen',
  });
  standIn.uninstall();
  standIn = installQuilloraStandIn({ origin: 'remote' });
  await assert.rejects(event.emit('saved'), (error: unknown) =>
    error instanceof QuilloraError && error.message === 'Command plugin:event|emit not allowed by ACL');
});
