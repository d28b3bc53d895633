// How page code uses the package, compiled with `tsc --noEmit`. Each line below an
// expect-error marker must fail to compile: if one of them type-checks, tsc reports the marker.
import { QuilloraError, app, event, greet, image, invoke, isQuillora, menu, path, resources, shell, webview, window }
  from '../../src/index.js';
import type { Monitor, Size } from '../../src/index.js';
import { installQuilloraStandIn } from '../../src/testing/index.js';

export async function examples(): Promise<void> {
  const hello: string = await greet('Ada');
  const anything = await invoke<{ saved: boolean }>('save_file', { name: 'a.txt' }, { headers: { 'X-Trace': '1' } });
  const saved: boolean = anything.saved;
  const inside: boolean = isQuillora();

  const name: string = await app.getName();
  const size: Size = await window.innerSize();
  const other: Size = await window.outerSize('main');
  const monitors: Monitor[] = await window.availableMonitors();
  const at: Monitor | null = await window.monitorFromPoint(10, 20);
  const maximized: boolean = await window.isMaximized();
  const views = await webview.getAllWebviews();
  const label: string = views[0].windowLabel;
  const joined: string = await path.join('a', 'b');
  const cache: string = await path.resolveDirectory('app_cache', 'thumbs');
  await shell.open('https://example.com/', 'firefox');

  const stop = await event.listen('menu-event', (e) => {
    const id: string = e.payload.id;
    void id;
  });
  await stop();
  await event.once('drag-drop', (e) => void e.payload.paths.map((p) => p.length));
  await event.listen<'saved', { file: string }>('saved', (e) => void e.payload.file.length);
  await event.emitTo('main', 'saved', { file: 'a.txt' });

  const picture = await image.Image.new(new Uint8Array([255, 0, 0, 255]), 1, 1);
  const pixels: Uint8Array = await picture.rgba();
  const save = await menu.MenuItem.new({ id: 'save', text: 'Save', accelerator: 'CmdOrCtrl+S' });
  const wrap = await menu.CheckMenuItem.new({ text: 'Wrap', checked: true });
  const file = await menu.Submenu.new({ text: 'File', items: [save, wrap] });
  const bar = await menu.Menu.new({ items: [file] });
  await bar.setAsWindowMenu();
  const checked: boolean = await wrap.isChecked();
  const fileText: string = await file.text();
  {
    await using icon = await menu.IconMenuItem.new({ text: 'Red', icon: picture });
    await icon.setIcon(null);
  }
  await resources.close(picture.rid);

  try {
    await greet('Ada');
  } catch (error) {
    if (error instanceof QuilloraError) void [error.command, error.message];
  }

  const standIn = installQuilloraStandIn({ origin: 'remote', handlers: { save_file: () => ({ saved: true }) } });
  standIn.emit('menu-event', { id: 'save' }, 'main');
  void [hello, saved, inside, name, size, other, monitors, at, maximized, label, joined, cache, pixels, checked, fileText];

  // @ts-expect-error a name is a string
  await greet(42);
  // @ts-expect-error the name is required
  await greet();
  // @ts-expect-error a base folder is one of the program's names
  await path.resolveDirectory('nowhere');
  // @ts-expect-error a point needs both coordinates
  await window.monitorFromPoint(10);
  // @ts-expect-error the menu-event payload has an id, not a path
  await event.listen('menu-event', (e) => e.payload.paths);
  // @ts-expect-error a predefined item names its action
  await menu.PredefinedMenuItem.new({ item: 'explode' });
  // @ts-expect-error an icon item takes an image, not its resource id
  await menu.IconMenuItem.new({ text: 'Red', icon: 7 });
  // @ts-expect-error the stand-in's origin is local or remote
  installQuilloraStandIn({ origin: 'https://example.com' });
}
