// The stand-in's answers for the program's families: plausible values computed the way the
// program computes them on Linux, with the program's texts for the failures it checks here.
import { Args, Refusal } from './args.js';
import { MenuTable } from './menus.js';

/** What a family operation gets: its arguments and the calling window's label. */
export interface FamilyCall {
  args: Args;
  window: string;
}

export type FamilyOperation = (call: FamilyCall) => unknown;

const HOME = '/home/page-author';
const IDENTIFIER = 'com.build-test-kelo.app';
const CURRENT_FOLDER = HOME + '/work';

function noNul(path: string): string {
  if (path.includes('\0')) throw new Refusal('a path cannot contain a NUL character');
  return path;
}

function normalize(path: string): string {
  const absolute = path.startsWith('/');
  const parts: string[] = [];
  for (const part of path.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') {
      if (parts.length && parts[parts.length - 1] !== '..') parts.pop();
      else if (!absolute) parts.push('..');
    } else {
      parts.push(part);
    }
  }
  const joined = parts.join('/');
  return absolute ? '/' + joined : joined || '.';
}

function join(paths: string[]): string {
  let out = '';
  for (const path of paths.map(noNul)) {
    if (path === '') continue;
    out = path.startsWith('/') || out === '' ? path : out + '/' + path;
  }
  return out === '' ? '.' : normalize(out);
}

function lastComponent(path: string): string {
  const parts = noNul(path).split('/').filter((p) => p !== '' && p !== '.');
  return parts.length ? parts[parts.length - 1] : '';
}

const BASE_FOLDERS: Record<string, string> = {
  app_data: `${HOME}/.local/share/${IDENTIFIER}`,
  app_local_data: `${HOME}/.local/share/${IDENTIFIER}`,
  app_cache: `${HOME}/.cache/${IDENTIFIER}`,
  app_config: `${HOME}/.config/${IDENTIFIER}`,
  app_log: `${HOME}/.local/share/${IDENTIFIER}/logs`,
  data: `${HOME}/.local/share`,
  local_data: `${HOME}/.local/share`,
  cache: `${HOME}/.cache`,
  config: `${HOME}/.config`,
  home: HOME,
  desktop: `${HOME}/Desktop`,
  documents: `${HOME}/Documents`,
  downloads: `${HOME}/Downloads`,
  pictures: `${HOME}/Pictures`,
  audio: `${HOME}/Music`,
  video: `${HOME}/Videos`,
  public: `${HOME}/Public`,
  templates: `${HOME}/Templates`,
  temp: '/tmp',
  resource: '/usr/lib/quillora',
};

function resolveDirectory({ args }: FamilyCall): string {
  const name = args.string('directory');
  const base = BASE_FOLDERS[name];
  if (base === undefined) {
    args.fail('directory', 'unknown base folder `' + name + '`; expected one of ' + Object.keys(BASE_FOLDERS).join(', '));
  }
  const path = args.optionalString('path');
  if (path === undefined) return base;
  const inside = normalize(noNul(path));
  if (path.startsWith('/') || inside === '..' || inside.startsWith('../')) {
    args.fail('path', 'the path must be relative and stay inside the ' + name + ' folder');
  }
  return join([base, path]);
}

// The programs `shell.open` may name, after lower-casing, and the rule every target must match
// (\w as ICU reads it: letters, marks, decimal digits, connector punctuation, ZWNJ and ZWJ).
const PROGRAMS = ['open', 'start', 'xdg-open', 'gio', 'gnome-open', 'kde-open', 'wslview', 'firefox', 'chrome',
  'google chrome', 'chromium', 'safari'];
const OPEN_RULE_TEXT = '^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+';
const OPEN_RULE = /^((mailto:[\p{L}\p{M}\p{Nd}\p{Pc}\u200c\u200d]+)|(tel:[\p{L}\p{M}\p{Nd}\p{Pc}\u200c\u200d]+)|(https?:\/\/[\p{L}\p{M}\p{Nd}\p{Pc}\u200c\u200d]+))[^\n]+/u;

function open({ args }: FamilyCall): null {
  const target = args.string('path');
  const program = args.optionalString('with');
  if (program !== undefined && !PROGRAMS.includes(program.toLowerCase())) {
    args.fail('with', 'unknown program ' + program);
  }
  if (!OPEN_RULE.test(target) || target.includes('\0')) {
    throw new Refusal('Scoped command argument at position 0 was found, but failed regex validation ' + OPEN_RULE_TEXT);
  }
  return null;
}

const MONITOR = { name: 'Stand-in-1', size: { width: 1920, height: 1080 }, position: { x: 0, y: 0 }, scaleFactor: 1 };

/** The families of one stand-in bridge; `version` is the package's (and program's) version. */
export function makeFamilies(version: string): Record<string, Record<string, FamilyOperation>> {
  let maximized = false;
  const menus = new MenuTable();

  // The window a call is about: its own unless `label` names another.
  const window = ({ args, window }: FamilyCall): string => {
    const label = args.optionalString('label') ?? window;
    if (label !== 'main') throw new Refusal('window `' + label + '` not found');
    return label;
  };
  const windowQuery = (value: () => unknown): FamilyOperation => (call) => (window(call), value());
  const webviewQuery = (value: unknown): FamilyOperation => ({ args, window }) => {
    const label = args.optionalString('label') ?? window;
    if (label !== 'main') throw new Refusal('webview `' + label + '` not found');
    return value;
  };

  const flags: Record<string, () => boolean> = {
    is_closable: () => true, is_decorated: () => true, is_enabled: () => true, is_focused: () => true,
    is_fullscreen: () => false, is_maximizable: () => true, is_maximized: () => maximized,
    is_minimizable: () => true, is_minimized: () => false, is_resizable: () => true, is_visible: () => true,
  };
  const windowFamily: Record<string, FamilyOperation> = {
    available_monitors: () => [MONITOR],
    current_monitor: windowQuery(() => MONITOR),
    primary_monitor: () => MONITOR,
    monitor_from_point: ({ args }) => {
      const x = args.number('x');
      const y = args.number('y');
      return x >= 0 && y >= 0 && x < 1920 && y < 1080 ? MONITOR : null;
    },
    cursor_position: () => ({ x: 0, y: 0 }),
    get_all_windows: () => ['main'],
    inner_position: windowQuery(() => ({ x: 0, y: 37 })),
    outer_position: windowQuery(() => ({ x: 0, y: 0 })),
    inner_size: windowQuery(() => ({ width: 800, height: 600 })),
    outer_size: windowQuery(() => ({ width: 800, height: 637 })),
    scale_factor: windowQuery(() => 1),
    theme: windowQuery(() => 'light'),
    title: windowQuery(() => 'Quillora'),
    internal_toggle_maximize: windowQuery(() => ((maximized = !maximized), null)),
  };
  for (const [name, value] of Object.entries(flags)) windowFamily[name] = windowQuery(value);

  return {
    app: {
      name: () => 'Quillora',
      version: () => version,
      shell_version: () => '1.0.0',
    },
    path: {
      basename: ({ args }) => {
        const name = lastComponent(args.string('path'));
        const ext = args.optionalString('ext');
        if (ext === undefined) return name;
        const suffix = ext.startsWith('.') ? ext : '.' + ext;
        return name.endsWith(suffix) && name.length > suffix.length ? name.slice(0, -suffix.length) : name;
      },
      dirname: ({ args }) => {
        const path = noNul(args.string('path'));
        const trimmed = path.replace(/\/+$/, '');
        if (trimmed === '') return path.startsWith('/') ? '/' : '.';
        const cut = trimmed.lastIndexOf('/');
        return cut < 0 ? '.' : cut === 0 ? '/' : trimmed.slice(0, cut).replace(/\/+$/, '') || '/';
      },
      extname: ({ args }) => {
        const name = lastComponent(args.string('path'));
        const dot = name.lastIndexOf('.');
        return dot > 0 ? name.slice(dot + 1) : '';
      },
      is_absolute: ({ args }) => noNul(args.string('path')).startsWith('/'),
      join: ({ args }) => join(args.strings('paths')),
      normalize: ({ args }) => normalize(noNul(args.string('path'))),
      resolve: ({ args }) => join([CURRENT_FOLDER, ...args.strings('paths')]),
      resolve_directory: resolveDirectory,
    },
    window: windowFamily,
    webview: {
      get_all_webviews: () => [{ label: 'main', windowLabel: 'main' }],
      webview_position: webviewQuery({ x: 0, y: 0 }),
      webview_size: webviewQuery({ width: 800, height: 600 }),
    },
    resources: { close: ({ args }) => (menus.close(args.count('rid')), null) },
    image: menus.imageFamily(),
    menu: menus.menuFamily(window),
    shell: { open },
  };
}
