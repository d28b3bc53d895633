// A page's code compiled against the built package as the service's build would install it
// (node_modules/quillora-client), with the page's own strict settings: the exports map, the
// declarations and their lib reference must serve it.
import { QuilloraError, event, greet, image, isQuillora, menu, window as appWindow } from 'quillora-client';
import type { Monitor, ShellEvents } from 'quillora-client';
import { installQuilloraStandIn } from 'quillora-client/testing';

export async function page(): Promise<string> {
  const standIn = installQuilloraStandIn({ origin: 'local' });
  const text: string = await greet('Ada');
  const monitor: Monitor | null = await appWindow.primaryMonitor();
  const drop: ShellEvents['drag-drop'] = { paths: [], position: { x: 0, y: 0 } };
  await event.listen('drag-drop', (e) => void e.payload.paths.concat(drop.paths));
  await using red = await image.Image.new([255, 0, 0, 255], 1, 1);
  const bar = await menu.Menu.new();
  await bar.close();
  standIn.uninstall();
  void [monitor, red, isQuillora(), QuilloraError];
  return text;
}
