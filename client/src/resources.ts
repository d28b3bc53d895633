// Native objects the page holds by resource id: images, menus and menu items. The
// declarations name Disposable and AsyncDisposable, so they carry their lib for the page's
// compiler.
/// <reference lib="esnext.disposable" preserve="true" />
import { call } from './core.js';

/** Releases the page's handle on an image, menu or menu item. */
export const close = (rid: number): Promise<null> => call('plugin:resources|close', { rid });

// The engine's disposal symbols where it has them (`using` / `await using`).
const symbols = Symbol as unknown as { dispose?: symbol; asyncDispose?: symbol };

/**
 * A native object held by resource id. `close()` releases it once (later calls do nothing);
 * where the engine has explicit resource management, `using` and `await using` release it
 * too.
 */
export class Resource {
  private closed = false;

  constructor(readonly rid: number) {}

  /** Releases the page's handle; an object still in use elsewhere lives on there. */
  async close(): Promise<void> {
    if (this.closed) return;
    this.closed = true;
    await close(this.rid);
  }
}

export interface Resource extends Disposable, AsyncDisposable {}

const prototype = Resource.prototype as unknown as Record<symbol, unknown>;
if (symbols.dispose) {
  // A synchronous disposal cannot wait for the answer nor report a failure.
  prototype[symbols.dispose] = function (this: Resource) {
    this.close().catch(() => undefined);
  };
}
if (symbols.asyncDispose) {
  prototype[symbols.asyncDispose] = function (this: Resource) {
    return this.close();
  };
}
