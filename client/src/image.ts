// Uncompressed RGBA pictures held by the program (the image family), for icon menu items.
import { call } from './core.js';
import type { Size } from './operations.js';
import { Resource } from './resources.js';

export class Image extends Resource {
  /** A `width` x `height` picture from its pixels, 4 bytes each, row by row. */
  static async new(rgba: Uint8Array | number[], width: number, height: number): Promise<Image> {
    return new Image(await call('plugin:image|new', { rgba, width, height }));
  }

  /** Always fails: the program decodes no image files. */
  static async fromBytes(bytes: Uint8Array | number[]): Promise<Image> {
    return new Image(await call('plugin:image|from_bytes', { bytes }));
  }

  /** Always fails: the program decodes no image files. */
  static async fromPath(path: string): Promise<Image> {
    return new Image(await call('plugin:image|from_path', { path }));
  }

  async rgba(): Promise<Uint8Array> {
    return new Uint8Array(await call('plugin:image|rgba', { rid: this.rid }));
  }

  size(): Promise<Size> {
    return call('plugin:image|size', { rid: this.rid });
  }
}
