// Addresses opened with the system's default handler or a named program (the shell family).
import { call } from './core.js';

/**
 * Opens `path` (a web address, `mailto:` or `tel:`) with the default handler, or with the
 * program `openWith` names ("firefox", "xdg-open", ...). Resolves once the system took it.
 */
export const open = (path: string, openWith?: string): Promise<null> =>
  call('plugin:shell|open', openWith === undefined ? { path } : { path, with: openWith });
