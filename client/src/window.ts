// The state of the program's windows and monitors (the window family). Every query applies to
// the calling page's window unless `label` names another.
import { call } from './core.js';
import { query } from './label-query.js';
import type { Monitor, Position, Size, Theme } from './operations.js';

export type { Monitor, Position, Size, Theme };

export const availableMonitors = (): Promise<Monitor[]> => call('plugin:window|available_monitors');
export const primaryMonitor = (): Promise<Monitor | null> => call('plugin:window|primary_monitor');
/** The monitor containing a desktop point, or null. */
export const monitorFromPoint = (x: number, y: number): Promise<Monitor | null> =>
  call('plugin:window|monitor_from_point', { x, y });
export const cursorPosition = (): Promise<Position> => call('plugin:window|cursor_position');
/** The labels of every window: ["main"]. */
export const getAllWindows = (): Promise<string[]> => call('plugin:window|get_all_windows');

export const currentMonitor = query('plugin:window|current_monitor');
export const innerPosition = query('plugin:window|inner_position');
export const outerPosition = query('plugin:window|outer_position');
export const innerSize = query('plugin:window|inner_size');
export const outerSize = query('plugin:window|outer_size');
export const scaleFactor = query('plugin:window|scale_factor');
export const theme = query('plugin:window|theme');
export const title = query('plugin:window|title');
export const isClosable = query('plugin:window|is_closable');
export const isDecorated = query('plugin:window|is_decorated');
export const isEnabled = query('plugin:window|is_enabled');
export const isFocused = query('plugin:window|is_focused');
export const isFullscreen = query('plugin:window|is_fullscreen');
export const isMaximizable = query('plugin:window|is_maximizable');
export const isMaximized = query('plugin:window|is_maximized');
export const isMinimizable = query('plugin:window|is_minimizable');
export const isMinimized = query('plugin:window|is_minimized');
export const isResizable = query('plugin:window|is_resizable');
export const isVisible = query('plugin:window|is_visible');
/** Maximizes the window, or restores it when maximized; read `isMaximized` afterwards. */
export const toggleMaximize = query('plugin:window|internal_toggle_maximize');
