// The one way in to the program: the bridge object the program puts on every top-level
// document it shows (`window.__QUILLORA_BRIDGE__`, docs/bridge.md). Every wrapper of this
// package goes through `invoke` or the bridge's `events` API here, so a page that imports the
// package outside the program still loads, and its calls reject with NOT_IN_QUILLORA.
import type { OperationArgs, OperationKey, OperationResult } from './operations.js';

/** Extra request headers handed to the operation. */
export interface InvokeOptions {
  headers?: Record<string, string>;
}

/** The payload of a call: a JSON object of named arguments, or raw bytes. */
export type InvokeArgs = Record<string, unknown> | ArrayBuffer | ArrayBufferView | number[];

/** What a listener of an event receives. */
export interface Event<T> {
  /** The event's name. */
  event: string;
  /** The listener's id. */
  id: number;
  /** The payload as sent; null when the sender gave none. */
  payload: T;
}

export type EventCallback<T> = (event: Event<T>) => void;

/** The documented page API of the program's bridge, as far as this package uses it. */
export interface PageBridge {
  invoke(command: string, payload?: unknown, options?: InvokeOptions): Promise<unknown>;
  events: {
    listen(event: string, handler: EventCallback<unknown>, options?: { target?: string | null }): Promise<() => Promise<unknown>>;
    once(event: string, handler: EventCallback<unknown>, options?: { target?: string | null }): Promise<() => Promise<unknown>>;
    emit(event: string, payload?: unknown): Promise<unknown>;
    emitTo(target: string, event: string, payload?: unknown): Promise<unknown>;
  };
}

/** The global the program's bootstrap script defines. */
export const BRIDGE_GLOBAL = '__QUILLORA_BRIDGE__';

/** The text of a call made where the program's bridge is missing. */
export const NOT_IN_QUILLORA = 'the Quillora bridge is missing: this page is not shown by Quillora';

/**
 * A failed call. `message` is the exact text the program answered (or NOT_IN_QUILLORA),
 * `command` the operation the call named, `value` the rejection as the bridge gave it.
 */
export class QuilloraError extends Error {
  readonly command: string;
  readonly value: unknown;

  constructor(command: string, value: unknown) {
    super(typeof value === 'string' ? value : value instanceof Error ? value.message : JSON.stringify(value));
    this.name = 'QuilloraError';
    this.command = command;
    this.value = value;
  }
}

function pageBridge(): PageBridge | undefined {
  return (globalThis as Record<string, unknown>)[BRIDGE_GLOBAL] as PageBridge | undefined;
}

/** True when the page is shown by Quillora (or a test stand-in bridge is installed). */
export function isQuillora(): boolean {
  return pageBridge() !== undefined;
}

/** Runs `use` with the bridge and turns every failure into a QuilloraError naming `command`. */
export async function withBridge<T>(command: string, use: (bridge: PageBridge) => Promise<unknown>): Promise<T> {
  const bridge = pageBridge();
  if (bridge === undefined) throw new QuilloraError(command, NOT_IN_QUILLORA);
  try {
    return (await use(bridge)) as T;
  } catch (error) {
    throw error instanceof QuilloraError ? error : new QuilloraError(command, error);
  }
}

/**
 * Calls any operation by its name (`greet`, `plugin:window|inner_size`, ...). Resolves with
 * the operation's value (bytes as an ArrayBuffer), rejects with a QuilloraError.
 */
export function invoke<T = unknown>(command: string, args?: InvokeArgs, options?: InvokeOptions): Promise<T> {
  return withBridge<T>(command, (bridge) => bridge.invoke(command, args, options));
}

/** A typed call of one of the program's operations; the wrappers' one path to `invoke`. */
export function call<K extends OperationKey>(command: K, ...args: OperationArgs<K>): Promise<OperationResult<K>> {
  return invoke<OperationResult<K>>(command, args[0] as InvokeArgs | undefined);
}

/** The application's greeting: "Hello, <name>! You've been greeted from C++!". */
export function greet(name: string): Promise<string> {
  return invoke<string>('greet', { name });
}
