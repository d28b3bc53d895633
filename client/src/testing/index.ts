// A stand-in for the program's bridge, for page authors' own tests: it puts a bridge object
// with the same page API on a test window (node, jsdom, happy-dom or a browser test runner),
// applies the program's access policy with its exact refusal texts, answers `greet` and the
// families' operations with plausible values (or the author's handlers), delivers events to
// listeners and records every call.
import { BRIDGE_GLOBAL } from '../core.js';
import type { EventCallback, InvokeOptions, PageBridge } from '../core.js';
import { ALLOWED_OPERATIONS } from './allowed-operations.js';
import { Args, Refusal } from './args.js';
import { makeFamilies } from './families.js';
import type { FamilyOperation } from './families.js';

export { ALLOWED_OPERATIONS };

/** The package's version, which is the program's; written in by the package's build. */
export const VERSION: string = '@QUILLORA_VERSION@';

/** One call the page made, in the order made. */
export interface RecordedCall {
  command: string;
  /** The payload as the program would read it (typed arrays as arrays of numbers). */
  args: unknown;
  options?: InvokeOptions;
}

/** What a handler of the author's gets besides the arguments. */
export interface HandlerContext {
  command: string;
  window: string;
  origin: 'local' | 'remote';
}

/**
 * Answers one command in place of the stand-in's own answer. Its return value (or what its
 * promise resolves with) is the call's value; what it throws is the call's error (a string as
 * it is, an Error by its message).
 */
export type StandInHandler = (args: any, context: HandlerContext) => unknown;

export interface StandInOptions {
  /** The class of the page's origin: "local" (the application's own site) or "remote". */
  origin?: 'local' | 'remote';
  /** The label of the window the page is in; the policy admits only "main". */
  window?: string;
  /** The object that gets the bridge, by default the global object (a jsdom window, ...). */
  target?: object;
  /** Answers of the author's, by command (`greet`, `plugin:window|title`, `save_file`, ...). */
  handlers?: Record<string, StandInHandler>;
}

export interface QuilloraStandIn {
  /** Every call the page made. */
  readonly calls: RecordedCall[];
  /** Sends an event as the program does (`menu-event`, `drag-drop`, ...) to `target`'s listeners and those without a target. */
  emit(event: string, payload?: unknown, target?: string): void;
  /** How many listeners the page holds, for `event` or for all events. */
  listenerCount(event?: string): number;
  /** Takes the bridge off the target again. */
  uninstall(): void;
}

const REFUSED = (command: string) => 'Command ' + command + ' not allowed by ACL';
const EVENT_NAME = /^[A-Za-z0-9\-/:_]+$/;
const EVENT_NAME_RULE = "use one or more letters, digits, '-', '/', ':' or '_'";

interface Listener {
  event: string;
  target: string | undefined;
  callback: number;
}

// What the program reads from a payload: raw bytes, or JSON with nested bytes as numbers.
function asSent(payload: unknown): { bytes: boolean; value: unknown } {
  if (payload instanceof ArrayBuffer || ArrayBuffer.isView(payload) || Array.isArray(payload)) {
    return { bytes: true, value: payload };
  }
  const text = JSON.stringify(payload ?? {}, (_key, value) =>
    value instanceof ArrayBuffer ? Array.from(new Uint8Array(value))
      : ArrayBuffer.isView(value) ? Array.from(new Uint8Array(value.buffer, value.byteOffset, value.byteLength))
        : value instanceof Map ? Object.fromEntries(value) : value);
  return { bytes: false, value: JSON.parse(text) };
}

// A value as the page receives it: bytes as an ArrayBuffer, the rest as a JSON copy.
const asReceived = (value: unknown): unknown =>
  value instanceof ArrayBuffer || value === undefined ? value ?? null : JSON.parse(JSON.stringify(value));

// The text of a failure thrown by an operation or an author's handler.
const errorValue = (error: unknown): unknown =>
  error instanceof Refusal ? error.text : error instanceof Error ? error.message : error;

/** Installs a stand-in bridge on `options.target` (by default the global object). */
export function installQuilloraStandIn(options: StandInOptions = {}): QuilloraStandIn {
  const origin = options.origin ?? 'local';
  const window = options.window ?? 'main';
  const target = (options.target ?? globalThis) as Record<string, unknown>;
  const handlers = options.handlers ?? {};
  const calls: RecordedCall[] = [];
  const families = makeFamilies(VERSION);
  const callbacks = new Map<number, EventCallback<unknown>>();
  const listeners = new Map<number, Listener>();
  let nextId = 1;

  const deliver = (event: string, payload: unknown, to: string | undefined) => {
    for (const [id, listener] of listeners) {
      if (listener.event !== event || (to !== undefined && listener.target !== undefined && listener.target !== to)) continue;
      const callback = callbacks.get(listener.callback);
      const copy = asReceived(payload);
      if (callback) setTimeout(() => callback({ event, id, payload: copy }), 0);
    }
  };

  const eventName = (args: Args, key: string, value: string | undefined) => {
    if (value !== undefined && !EVENT_NAME.test(value)) args.fail(key, EVENT_NAME_RULE);
    return value;
  };
  families.event = {
    listen: ({ args }) => {
      const event = eventName(args, 'event', args.string('event'))!;
      const callback = args.count('handler');
      const listenerTarget = eventName(args, 'target', args.optionalString('target'));
      const id = nextId++;
      listeners.set(id, { event, target: listenerTarget, callback });
      return id;
    },
    unlisten: ({ args }) => {
      const event = eventName(args, 'event', args.string('event'))!;
      const id = args.count('id');
      if (listeners.get(id)?.event !== event) {
        throw new Refusal('event listener ' + id + ' of event ' + JSON.stringify(event) + ' not found in this web view');
      }
      listeners.delete(id);
      return null;
    },
    emit: ({ args }) => (deliver(eventName(args, 'event', args.string('event'))!, args.optional('payload') ?? null, undefined), null),
    emit_to: ({ args }) => {
      const to = eventName(args, 'target', args.string('target'));
      deliver(eventName(args, 'event', args.string('event'))!, args.optional('payload') ?? null, to);
      return null;
    },
  };

  // The answer to one call, or a Refusal with the program's text.
  function answer(command: string, payload: unknown, callOptions: InvokeOptions | undefined): unknown {
    const family = command.startsWith('plugin:') ? command.slice(7).split('|')[0] : undefined;
    const operation = command.includes('|') ? command.split('|')[1] : '';
    if (command === 'plugin:__bridge|fetch') {
      throw new Refusal(callOptions?.headers?.['Quillora-Channel-Id'] ? 'data not found' : 'missing channel id header');
    }
    if (family !== undefined &&
        (origin !== 'local' || window !== 'main' || !(ALLOWED_OPERATIONS as readonly string[]).includes(command))) {
      throw new Refusal(REFUSED(command));
    }
    const handler = handlers[command];
    const sent = asSent(payload);
    if (handler) return handler(sent.value, { command, window, origin });
    if (family === undefined) {
      if (command !== 'greet') throw new Refusal('Command ' + command + ' not found');
      return 'Hello, ' + new Args(sent.value as Record<string, unknown>, 'greet', sent.bytes).string('name') +
        "! You've been greeted from C++!";
    }
    const operations = families[family];
    if (!operations) throw new Refusal('plugin ' + family + ' not found');
    const run: FamilyOperation | undefined = Object.prototype.hasOwnProperty.call(operations, operation) ? operations[operation] : undefined;
    if (!run) throw new Refusal('Command ' + operation + ' not found');
    return run({ args: new Args(sent.value as Record<string, unknown>, operation, sent.bytes), window });
  }

  async function invoke(command: string, payload?: unknown, callOptions?: InvokeOptions): Promise<unknown> {
    calls.push({ command, args: asSent(payload).value, ...(callOptions ? { options: callOptions } : {}) });
    try {
      return asReceived(await answer(command, payload, callOptions));
    } catch (error) {
      throw errorValue(error);
    }
  }

  // The bridge's events API, over this stand-in's invoke as the program's is over its own.
  function listen(event: string, handler: EventCallback<unknown>, listenOptions?: { target?: string | null }) {
    const callback = nextId++;
    callbacks.set(callback, handler);
    return invoke('plugin:event|listen', { event, target: listenOptions?.target ?? null, handler: callback }).then(
      (id) => {
        let removed = false;
        return () => {
          if (removed) return Promise.resolve(null);
          removed = true;
          callbacks.delete(callback);
          return invoke('plugin:event|unlisten', { event, id });
        };
      },
      (error) => {
        callbacks.delete(callback);
        throw error;
      },
    );
  }
  async function once(event: string, handler: EventCallback<unknown>, listenOptions?: { target?: string | null }) {
    let stop: (() => Promise<unknown>) | undefined;
    let fired = false;
    stop = await listen(event, (e) => {
      if (fired) return;
      fired = true;
      void stop?.();
      handler(e);
    }, listenOptions);
    if (fired) void stop();
    return stop;
  }

  const bridge: PageBridge = {
    invoke,
    events: {
      listen,
      once,
      emit: (event, payload) => invoke('plugin:event|emit', { event, payload: payload ?? null }),
      emitTo: (to, event, payload) => invoke('plugin:event|emit_to', { target: to, event, payload: payload ?? null }),
    },
  };
  Object.defineProperty(target, BRIDGE_GLOBAL, { value: Object.freeze(bridge), configurable: true });

  return {
    calls,
    emit: (event, payload, to) => deliver(event, payload ?? null, to),
    listenerCount: (event) => [...listeners.values()].filter((l) => event === undefined || l.event === event).length,
    uninstall: () => void delete target[BRIDGE_GLOBAL],
  };
}
