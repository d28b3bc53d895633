// A page that imports the package outside the program: the import works, every call rejects.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { NOT_IN_QUILLORA, QuilloraError, app, event, greet, invoke, isQuillora, menu } from '../../src/index.js';

test('outside the program the package loads and every call rejects with a clear error', async () => {
  assert.equal(isQuillora(), false);
  const calls: [string, () => Promise<unknown>][] = [
    ['greet', () => greet('Ada')],
    ['save_file', () => invoke('save_file')],
    ['plugin:app|name', () => app.getName()],
    ['plugin:event|listen', () => event.listen('saved', () => undefined)],
    ['plugin:event|emit', () => event.emit('saved')],
    ['plugin:menu|new', () => menu.Menu.new()],
  ];
  for (const [command, call] of calls) {
    await assert.rejects(call(), (error: unknown) => {
      assert.ok(error instanceof QuilloraError);
      assert.equal(error.message, NOT_IN_QUILLORA);
      assert.equal(error.command, command);
      assert.equal(error.name, 'QuilloraError');
      return true;
    });
  }
});
