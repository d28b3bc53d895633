// Native menus (the menu family): menu bars and context menus, submenus and items, held by
// resource id. Each class wraps one kind; the methods are the operations that apply to it.
import { call } from './core.js';
import type { MenuItemDescription, MenuKind, NewMenuArgs, Position, PredefinedAction } from './operations.js';
import { Image } from './image.js';
import { Resource } from './resources.js';

export type { MenuItemDescription, PredefinedAction };

/** What a menu or submenu holds. */
export type MenuEntry = Submenu | MenuItem | CheckMenuItem | IconMenuItem | PredefinedMenuItem;

interface ItemOptions {
  /** The page's name for the item, sent back in `menu-event`; defaults to the resource id. */
  id?: string;
  text?: string;
  enabled?: boolean;
}
interface AcceleratorOption {
  /** A shortcut such as "CmdOrCtrl+S". */
  accelerator?: string | null;
}
interface ItemsOption {
  items?: MenuEntry[];
}

const rids = (items: MenuEntry | MenuEntry[]) => (Array.isArray(items) ? items.map((i) => i.rid) : items.rid);

type MakeOptions = Omit<Partial<NewMenuArgs>, 'items' | 'icon'> & ItemsOption & { icon?: Image | null };

async function make<T>(kind: MenuKind, options: MakeOptions,
                       wrap: (rid: number, id: string) => T): Promise<T> {
  const args: NewMenuArgs = { ...options, kind, items: options.items && rids(options.items), icon: options.icon && options.icon.rid };
  const made = await call('plugin:menu|new', args);
  return wrap(made.rid, made.id);
}

/** An item described by the program, as the object of its kind. */
function entry(description: MenuItemDescription): MenuEntry {
  const { rid, id } = description;
  switch (description.kind) {
    case 'submenu': return new Submenu(rid, id);
    case 'check_item': return new CheckMenuItem(rid, id);
    case 'icon_item': return new IconMenuItem(rid, id);
    case 'predefined': return new PredefinedMenuItem(rid, id);
    default: return new MenuItem(rid, id);
  }
}

/** The operations of a menu or submenu: what it holds. */
class Container extends Resource {
  constructor(rid: number, readonly id: string) {
    super(rid);
  }

  async append(items: MenuEntry | MenuEntry[]): Promise<void> {
    await call('plugin:menu|append', { rid: this.rid, items: rids(items) });
  }

  async prepend(items: MenuEntry | MenuEntry[]): Promise<void> {
    await call('plugin:menu|prepend', { rid: this.rid, items: rids(items) });
  }

  async insert(items: MenuEntry | MenuEntry[], index: number): Promise<void> {
    await call('plugin:menu|insert', { rid: this.rid, items: rids(items), index });
  }

  async remove(item: MenuEntry): Promise<void> {
    await call('plugin:menu|remove', { rid: this.rid, item: item.rid });
  }

  async removeAt(index: number): Promise<MenuEntry> {
    return entry(await call('plugin:menu|remove_at', { rid: this.rid, index }));
  }

  async items(): Promise<MenuEntry[]> {
    return (await call('plugin:menu|items', { rid: this.rid })).map(entry);
  }

  /** The first item with this id, searched through submenus too, or null. */
  async get(id: string): Promise<MenuEntry | null> {
    const found = await call('plugin:menu|get', { rid: this.rid, id });
    return found && entry(found);
  }

  /** Shows it as a context menu at `position` (CSS pixels of the web view) or at the pointer. */
  async popup(position?: Position, window?: string): Promise<void> {
    await call('plugin:menu|popup', { rid: this.rid, position: position ?? null, label: window ?? null });
  }
}

/** A menu bar or context menu. */
export class Menu extends Container {
  static new(options: { id?: string } & ItemsOption = {}): Promise<Menu> {
    return make('menu', options, (rid, id) => new Menu(rid, id));
  }

  /** The program's default menu: File, Edit, View, Window, Help. */
  static async default(): Promise<Menu> {
    const made = await call('plugin:menu|create_default');
    return new Menu(made.rid, made.id);
  }

  /** Removes the menu bar of the window (by default the caller's). */
  static async removeWindowMenu(window?: string): Promise<void> {
    await call('plugin:menu|set_as_window_menu', { rid: null, label: window ?? null });
  }

  /** Removes the menu bar of every window. */
  static async removeAppMenu(): Promise<void> {
    await call('plugin:menu|set_as_app_menu', { rid: null });
  }

  /** Makes it the menu bar of the window (by default the caller's). */
  async setAsWindowMenu(window?: string): Promise<void> {
    await call('plugin:menu|set_as_window_menu', { rid: this.rid, label: window ?? null });
  }

  /** Makes it the menu bar of every open window. */
  async setAsAppMenu(): Promise<void> {
    await call('plugin:menu|set_as_app_menu', { rid: this.rid });
  }
}

// What every entry of a menu has, a submenu as much as an item: a text and an enabled state.
const getText = (rid: number) => call('plugin:menu|text', { rid });
const setText = (rid: number, text: string) => call('plugin:menu|set_text', { rid, text }).then(() => undefined);
const isEnabled = (rid: number) => call('plugin:menu|is_enabled', { rid });
const setEnabled = (rid: number, enabled: boolean) =>
  call('plugin:menu|set_enabled', { rid, enabled }).then(() => undefined);

/** The operations of every item. */
class Item extends Resource {
  constructor(rid: number, readonly id: string) {
    super(rid);
  }

  text(): Promise<string> {
    return getText(this.rid);
  }

  setText(text: string): Promise<void> {
    return setText(this.rid, text);
  }

  isEnabled(): Promise<boolean> {
    return isEnabled(this.rid);
  }

  setEnabled(enabled: boolean): Promise<void> {
    return setEnabled(this.rid, enabled);
  }

  async setAccelerator(accelerator: string | null): Promise<void> {
    await call('plugin:menu|set_accelerator', { rid: this.rid, accelerator });
  }
}

/** An entry that opens a menu of its own. */
export class Submenu extends Container {
  static new(options: ItemOptions & ItemsOption): Promise<Submenu> {
    return make('submenu', options, (rid, id) => new Submenu(rid, id));
  }

  text(): Promise<string> {
    return getText(this.rid);
  }

  setText(text: string): Promise<void> {
    return setText(this.rid, text);
  }

  isEnabled(): Promise<boolean> {
    return isEnabled(this.rid);
  }

  setEnabled(enabled: boolean): Promise<void> {
    return setEnabled(this.rid, enabled);
  }

  /** macOS only: the program checks the id and fails on other platforms. */
  async setAsWindowsMenuForNSApp(): Promise<void> {
    await call('plugin:menu|set_as_windows_menu_for_nsapp', { rid: this.rid });
  }

  /** macOS only: the program checks the id and fails on other platforms. */
  async setAsHelpMenuForNSApp(): Promise<void> {
    await call('plugin:menu|set_as_help_menu_for_nsapp', { rid: this.rid });
  }
}
/** A plain entry. */
export class MenuItem extends Item {
  static new(options: ItemOptions & AcceleratorOption): Promise<MenuItem> {
    return make('item', options, (rid, id) => new MenuItem(rid, id));
  }
}

/** An entry with a checked state that a click toggles. */
export class CheckMenuItem extends Item {
  static new(options: ItemOptions & AcceleratorOption & { checked?: boolean }): Promise<CheckMenuItem> {
    return make('check_item', options, (rid, id) => new CheckMenuItem(rid, id));
  }

  isChecked(): Promise<boolean> {
    return call('plugin:menu|is_checked', { rid: this.rid });
  }

  async setChecked(checked: boolean): Promise<void> {
    await call('plugin:menu|set_checked', { rid: this.rid, checked });
  }
}

/** An entry with a picture. */
export class IconMenuItem extends Item {
  static new(options: ItemOptions & AcceleratorOption & { icon?: Image | null }): Promise<IconMenuItem> {
    return make('icon_item', options, (rid, id) => new IconMenuItem(rid, id));
  }

  async setIcon(icon: Image | null): Promise<void> {
    await call('plugin:menu|set_icon', { rid: this.rid, icon: icon && icon.rid });
  }
}

/** An entry with a built-in action (copy, paste, quit, ...); it sends no event. */
export class PredefinedMenuItem extends Item {
  static new(options: { item: PredefinedAction; id?: string; text?: string }): Promise<PredefinedMenuItem> {
    const { item, ...rest } = options;
    return make('predefined', { ...rest, predefined: item }, (rid, id) => new PredefinedMenuItem(rid, id));
  }
}
