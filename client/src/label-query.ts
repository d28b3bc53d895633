// The queries about one window or web view that take nothing but an optional label; shared
// by the window and webview modules, not part of the package's API.
import { invoke } from './core.js';
import type { Operations, OperationResult } from './operations.js';

// The operations that take nothing but an optional window label.
type LabelQuery = {
  [K in keyof Operations]: K extends `plugin:${'window' | 'webview'}|${string}`
    ? { label?: string | null } extends Operations[K]['args'] ? K : never
    : never;
}[keyof Operations];

/** A query about one window (or web view): the label is sent only when given. */
export function query<K extends LabelQuery>(key: K): (label?: string) => Promise<OperationResult<K>> {
  return (label) => invoke(key, label === undefined ? {} : { label });
}

