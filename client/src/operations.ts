// Every operation the program's families answer, with its arguments and result as
// docs/bridge.md describes them. Types only: nothing here reaches a bundle.
//
// The keys are the access policy's allowed keys (src/policy/allowed_operations.cpp) without
// those no family answers (the tray family, webview|internal_toggle_devtools); the stand-in's
// runtime copy of the policy (testing/allowed-operations.ts) is checked against the C++ table
// by scripts/check-operations.mjs, and tests/types/operations.ts checks this map against it.

/** A position in physical pixels. */
export interface Position {
  x: number;
  y: number;
}

/** A size in physical pixels. */
export interface Size {
  width: number;
  height: number;
}

/** A display as the window family describes it. */
export interface Monitor {
  /** What the system calls the display; may be empty. */
  name: string;
  size: Size;
  position: Position;
  scaleFactor: number;
}

export type Theme = 'light' | 'dark';

/** The base folders of `path.resolveDirectory`. */
export type BaseDirectory =
  | 'app_data' | 'app_local_data' | 'app_cache' | 'app_config' | 'app_log'
  | 'data' | 'local_data' | 'cache' | 'config' | 'home'
  | 'desktop' | 'documents' | 'downloads' | 'pictures' | 'audio' | 'video' | 'public' | 'templates'
  | 'temp' | 'resource';

export interface WebviewInfo {
  label: string;
  windowLabel: string;
}

export type MenuKind = 'menu' | 'submenu' | 'item' | 'check_item' | 'icon_item' | 'predefined';

/** The built-in actions of predefined menu items. */
export type PredefinedAction =
  | 'separator' | 'copy' | 'cut' | 'paste' | 'select_all' | 'undo' | 'redo'
  | 'minimize' | 'maximize' | 'fullscreen' | 'close_window' | 'quit' | 'about';

/** A menu item as `items`, `get` and `remove_at` describe it. */
export interface MenuItemDescription {
  rid: number;
  kind: Exclude<MenuKind, 'menu'>;
  id: string;
  text: string;
  enabled: boolean;
  checked?: boolean;
  predefined?: PredefinedAction;
  accelerator?: string;
}

/** The arguments of `plugin:menu|new`. */
export interface NewMenuArgs {
  kind: MenuKind;
  id?: string;
  text?: string;
  enabled?: boolean;
  checked?: boolean;
  accelerator?: string | null;
  icon?: number | null;
  predefined?: PredefinedAction;
  items?: number | number[];
}

type Label = { label?: string | null };
type Rid = { rid: number };
type Items = Rid & { items: number | number[] };
type Empty = Record<string, never>;

// One operation: what it takes (`never` for none) and what it answers.
interface Op<A, R> {
  args: A;
  result: R;
}

type WindowFlag =
  | 'is_closable' | 'is_decorated' | 'is_enabled' | 'is_focused' | 'is_fullscreen' | 'is_maximizable'
  | 'is_maximized' | 'is_minimizable' | 'is_minimized' | 'is_resizable' | 'is_visible';

/** Operation key -> its arguments and result. */
export type Operations = {
  'plugin:app|name': Op<never, string>;
  'plugin:app|version': Op<never, string>;
  'plugin:app|shell_version': Op<never, string>;

  'plugin:event|emit': Op<{ event: string; payload?: unknown }, null>;
  'plugin:event|emit_to': Op<{ target: string; event: string; payload?: unknown }, null>;
  'plugin:event|listen': Op<{ event: string; handler: number; target?: string | null }, number>;
  'plugin:event|unlisten': Op<{ event: string; id: number }, null>;

  'plugin:image|new': Op<{ rgba: Uint8Array | number[]; width: number; height: number }, number>;
  'plugin:image|from_bytes': Op<{ bytes: Uint8Array | number[] }, number>;
  'plugin:image|from_path': Op<{ path: string }, number>;
  'plugin:image|rgba': Op<Rid, ArrayBuffer>;
  'plugin:image|size': Op<Rid, Size>;

  'plugin:menu|new': Op<NewMenuArgs, { rid: number; id: string }>;
  'plugin:menu|create_default': Op<never, { rid: number; id: string }>;
  'plugin:menu|append': Op<Items, null>;
  'plugin:menu|prepend': Op<Items, null>;
  'plugin:menu|insert': Op<Items & { index: number }, null>;
  'plugin:menu|remove': Op<Rid & { item: number }, null>;
  'plugin:menu|remove_at': Op<Rid & { index: number }, MenuItemDescription>;
  'plugin:menu|items': Op<Rid, MenuItemDescription[]>;
  'plugin:menu|get': Op<Rid & { id: string }, MenuItemDescription | null>;
  'plugin:menu|popup': Op<Rid & Label & { position?: Position | null }, null>;
  'plugin:menu|set_as_app_menu': Op<{ rid: number | null }, null>;
  'plugin:menu|set_as_window_menu': Op<{ rid: number | null } & Label, null>;
  'plugin:menu|set_as_windows_menu_for_nsapp': Op<Rid, null>;
  'plugin:menu|set_as_help_menu_for_nsapp': Op<Rid, null>;
  'plugin:menu|text': Op<Rid, string>;
  'plugin:menu|set_text': Op<Rid & { text: string }, null>;
  'plugin:menu|is_enabled': Op<Rid, boolean>;
  'plugin:menu|set_enabled': Op<Rid & { enabled: boolean }, null>;
  'plugin:menu|set_accelerator': Op<Rid & { accelerator: string | null }, null>;
  'plugin:menu|is_checked': Op<Rid, boolean>;
  'plugin:menu|set_checked': Op<Rid & { checked: boolean }, null>;
  'plugin:menu|set_icon': Op<Rid & { icon: number | null }, null>;

  'plugin:path|basename': Op<{ path: string; ext?: string | null }, string>;
  'plugin:path|dirname': Op<{ path: string }, string>;
  'plugin:path|extname': Op<{ path: string }, string>;
  'plugin:path|is_absolute': Op<{ path: string }, boolean>;
  'plugin:path|join': Op<{ paths: string[] }, string>;
  'plugin:path|normalize': Op<{ path: string }, string>;
  'plugin:path|resolve': Op<{ paths: string[] }, string>;
  'plugin:path|resolve_directory': Op<{ directory: BaseDirectory; path?: string | null }, string>;

  'plugin:resources|close': Op<Rid, null>;

  'plugin:shell|open': Op<{ path: string; with?: string | null }, null>;

  'plugin:webview|get_all_webviews': Op<never, WebviewInfo[]>;
  'plugin:webview|webview_position': Op<Label, Position>;
  'plugin:webview|webview_size': Op<Label, Size>;

  'plugin:window|available_monitors': Op<never, Monitor[]>;
  'plugin:window|current_monitor': Op<Label, Monitor | null>;
  'plugin:window|primary_monitor': Op<never, Monitor | null>;
  'plugin:window|monitor_from_point': Op<Position, Monitor | null>;
  'plugin:window|cursor_position': Op<never, Position>;
  'plugin:window|get_all_windows': Op<never, string[]>;
  'plugin:window|inner_position': Op<Label, Position>;
  'plugin:window|outer_position': Op<Label, Position>;
  'plugin:window|inner_size': Op<Label, Size>;
  'plugin:window|outer_size': Op<Label, Size>;
  'plugin:window|scale_factor': Op<Label, number>;
  'plugin:window|theme': Op<Label, Theme>;
  'plugin:window|title': Op<Label, string>;
  'plugin:window|internal_toggle_maximize': Op<Label, null>;
} & { [K in WindowFlag as `plugin:window|${K}`]: Op<Label, boolean> };

export type OperationKey = keyof Operations;
export type OperationResult<K extends OperationKey> = Operations[K]['result'];
/** The arguments of a call: none, optional (every key optional) or required. */
export type OperationArgs<K extends OperationKey> = [Operations[K]['args']] extends [never]
  ? []
  : Empty extends Operations[K]['args']
    ? [args?: Operations[K]['args']]
    : [args: Operations[K]['args']];
