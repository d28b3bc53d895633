// Path operations on text, following the rules of the platform the program runs on (the path
// family). Nothing is read from or written to the disk.
import { call } from './core.js';
import type { BaseDirectory } from './operations.js';

export type { BaseDirectory };

/** The last component; `ext` ("txt" or ".txt") is removed when the name ends with it. */
export const basename = (path: string, ext?: string): Promise<string> =>
  call('plugin:path|basename', ext === undefined ? { path } : { path, ext });
/** The path without its last component; "." when nothing is left. */
export const dirname = (path: string): Promise<string> => call('plugin:path|dirname', { path });
/** The extension of the last component, without the dot; "" when there is none. */
export const extname = (path: string): Promise<string> => call('plugin:path|extname', { path });
export const isAbsolute = (path: string): Promise<boolean> => call('plugin:path|is_absolute', { path });
/** The segments joined and normalized; an absolute segment starts over. */
export const join = (...paths: string[]): Promise<string> => call('plugin:path|join', { paths });
export const normalize = (path: string): Promise<string> => call('plugin:path|normalize', { path });
/** The program's current folder joined with the segments: always absolute. */
export const resolve = (...paths: string[]): Promise<string> => call('plugin:path|resolve', { paths });
/** A base folder's absolute path, with a relative `path` inside it joined on. */
export const resolveDirectory = (directory: BaseDirectory, path?: string): Promise<string> =>
  call('plugin:path|resolve_directory', path === undefined ? { directory } : { directory, path });
