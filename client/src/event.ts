// Named events between pages and the program, through the bridge's own events API (which
// manages the page callbacks). A listener lives as long as the page's document.
import { withBridge } from './core.js';
import type { Event, EventCallback } from './core.js';
import type { Position } from './operations.js';

export type { Event, EventCallback };

/** The events the program itself sends, with their payloads. */
export interface ShellEvents {
  /** The user activated a page-defined menu item. */
  'menu-event': { id: string };
  /** Files dragged from outside came over the web view. */
  'drag-enter': { paths: string[]; position: Position };
  'drag-over': { position: Position };
  'drag-drop': { paths: string[]; position: Position };
  'drag-leave': null;
}

export interface ListenOptions {
  /** Hear `emitTo` only for this label (`emit` is always heard). */
  target?: string;
}

/** Removes the listener; later calls do nothing. */
export type UnlistenFn = () => Promise<void>;

type Payload<K extends string> = K extends keyof ShellEvents ? ShellEvents[K] : unknown;

function subscribe(how: 'listen' | 'once', event: string, handler: EventCallback<never>, options?: ListenOptions) {
  const command = 'plugin:event|listen';
  return withBridge<UnlistenFn>(command, async (bridge) => {
    const stop = await bridge.events[how](event, handler as EventCallback<unknown>, options);
    return () => withBridge<void>('plugin:event|unlisten', async () => void (await stop()));
  });
}

/** Calls `handler` for every `event`; resolves to the function that removes it. */
export function listen<K extends string, T = Payload<K>>(
  event: K,
  handler: EventCallback<T>,
  options?: ListenOptions,
): Promise<UnlistenFn> {
  return subscribe('listen', event, handler, options);
}

/** Like `listen`, removed after the first call. */
export function once<K extends string, T = Payload<K>>(
  event: K,
  handler: EventCallback<T>,
  options?: ListenOptions,
): Promise<UnlistenFn> {
  return subscribe('once', event, handler, options);
}

/** Sends `event` to every listener. */
export function emit(event: string, payload?: unknown): Promise<void> {
  return withBridge('plugin:event|emit', async (bridge) => void (await bridge.events.emit(event, payload)));
}

/** Sends `event` to the listeners without a target and those of `target`. */
export function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  return withBridge('plugin:event|emit_to', async (bridge) => void (await bridge.events.emitTo(target, event, payload)));
}
