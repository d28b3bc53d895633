// Images, menus and the author's own handlers through the stand-in.
import assert from 'node:assert/strict';
import { afterEach, test } from 'node:test';

import { app, greet, image, invoke, menu } from '../../src/index.js';
import { VERSION, installQuilloraStandIn } from '../../src/testing/index.js';
import type { QuilloraStandIn } from '../../src/testing/index.js';

let standIn: QuilloraStandIn | undefined;
afterEach(() => standIn?.uninstall());

test('handlers answer in place of the stand-in; what they throw is the error text', async () => {
  standIn = installQuilloraStandIn({
    handlers: {
      greet: ({ name }: { name: string }) => `Hi ${name}`,
      save_file: async ({ name }: { name: string }) => ({ saved: name }),
      'plugin:app|name': () => { throw new Error('no name today'); },
      'plugin:app|version': () => { throw 'plain text'; },
    },
  });
  assert.equal(await greet('Ada'), 'Hi Ada');
  assert.deepEqual(await invoke('save_file', { name: 'a.txt' }), { saved: 'a.txt' });
  await assert.rejects(app.getName(), { message: 'no name today', command: 'plugin:app|name' });
  await assert.rejects(app.getVersion(), { message: 'plain text' });
  assert.equal(await app.getShellVersion(), '1.0.0');
});

test('the stand-in answers the package\'s version, which is the program\'s', async () => {
  standIn = installQuilloraStandIn();
  assert.match(VERSION, /^\d+\.\d+\.\d+$/);
  assert.equal(await app.getVersion(), VERSION);
});

test('an image keeps its pixels until released; close is once, disposal releases it', async () => {
  standIn = installQuilloraStandIn();
  const red = await image.Image.new(new Uint8Array([255, 0, 0, 255, 0, 0, 255, 255]), 2, 1);
  assert.deepEqual([...(await red.rgba())], [255, 0, 0, 255, 0, 0, 255, 255]);
  assert.deepEqual(await red.size(), { width: 2, height: 1 });
  await red.close();
  await red.close();
  await assert.rejects(red.size(), { message: `resource id ${red.rid} not found` });
  await assert.rejects(image.Image.new([1, 2, 3, 4], 2, 1), { message: 'a 2x1 image needs 8 RGBA bytes, got 4' });
  await assert.rejects(image.Image.fromPath('/a.png'), {
    message: 'decoding images is not supported: support for ICO or PNG images is not built in',
  });

  let rid = 0;
  {
    await using blue = await image.Image.new([0, 0, 255, 255], 1, 1);
    rid = blue.rid;
  }
  assert.equal(standIn.calls.at(-1)?.command, 'plugin:resources|close');
  assert.deepEqual(standIn.calls.at(-1)?.args, { rid });
});

test('menus hold their items as objects of their kinds', async () => {
  standIn = installQuilloraStandIn();
  const save = await menu.MenuItem.new({ id: 'save', text: 'Save', accelerator: 'CmdOrCtrl+S' });
  const wrap = await menu.CheckMenuItem.new({ id: 'wrap', text: 'Wrap' });
  const copy = await menu.PredefinedMenuItem.new({ item: 'copy' });
  const file = await menu.Submenu.new({ text: 'File', items: [save, wrap] });
  const bar = await menu.Menu.new({ items: [file] });
  await file.append(copy);
  await bar.setAsWindowMenu();

  const found = await bar.get('wrap');
  assert.ok(found instanceof menu.CheckMenuItem);
  await found.setChecked(true);
  assert.equal(await wrap.isChecked(), true);
  assert.deepEqual((await file.items()).map((i) => [i.constructor.name, i.id]),
    [['MenuItem', 'save'], ['CheckMenuItem', 'wrap'], ['PredefinedMenuItem', 'copy']]);
  assert.equal(await file.text(), 'File');

  await assert.rejects(file.append(save), { message: 'the menu item is already in a menu; remove it from there first' });
  await assert.rejects(invoke('plugin:menu|append', { rid: bar.rid, items: bar.rid }), { message: 'a menu cannot be placed inside another; use a submenu' });
  await assert.rejects(file.insert(await menu.MenuItem.new({ text: 'x' }), 9),
    { message: 'index 9 is past the end of the submenu (3 items)' });
  await assert.rejects(invoke('plugin:menu|is_checked', { rid: save.rid }),
    { message: `resource id ${save.rid} is a menu item, not a check item` });
});
