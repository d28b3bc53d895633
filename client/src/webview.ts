// The program's web views (the webview family): one per window, with the window's label.
import { call } from './core.js';
import type { Position, Size, WebviewInfo } from './operations.js';
import { query } from './label-query.js';

export type { WebviewInfo };

export const getAllWebviews = (): Promise<WebviewInfo[]> => call('plugin:webview|get_all_webviews');
/** The web view's position inside its window's client area. */
export const webviewPosition: (label?: string) => Promise<Position> = query('plugin:webview|webview_position');
export const webviewSize: (label?: string) => Promise<Size> = query('plugin:webview|webview_size');
