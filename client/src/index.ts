// Typed calls from a page shown by Quillora to the program's native operations, one module
// per family. Importing it never fails; outside the program every call rejects with a
// QuilloraError (see isQuillora).
export { QuilloraError, NOT_IN_QUILLORA, greet, invoke, isQuillora } from './core.js';
export type { Event, EventCallback, InvokeArgs, InvokeOptions } from './core.js';
export type * from './operations.js';
export type { ListenOptions, ShellEvents, UnlistenFn } from './event.js';
export type { MenuEntry } from './menu.js';
export * as app from './app.js';
export * as event from './event.js';
export * as image from './image.js';
export * as menu from './menu.js';
export * as path from './path.js';
export * as resources from './resources.js';
export * as shell from './shell.js';
export * as webview from './webview.js';
export * as window from './window.js';
