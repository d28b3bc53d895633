// The stand-in's resource table: images, menus and menu items held by resource id, with the
// program's texts for unknown ids, wrong kinds and the common menu mistakes.
import type { FamilyCall, FamilyOperation } from './families.js';
import { Refusal } from './args.js';

const KIND_WORDS: Record<string, string> = {
  image: 'image', menu: 'menu', submenu: 'submenu', item: 'menu item', check_item: 'check item',
  icon_item: 'icon item', predefined: 'predefined item',
};
const PREDEFINED = ['separator', 'copy', 'cut', 'paste', 'select_all', 'undo', 'redo', 'minimize', 'maximize',
  'fullscreen', 'close_window', 'quit', 'about'];

interface Node {
  kind: string;
  id: string;
  text: string;
  enabled: boolean;
  checked?: boolean;
  accelerator?: string;
  predefined?: string;
  icon?: number | null;
  items?: number[];
  parent?: number;
  // Images only.
  width?: number;
  height?: number;
  rgba?: number[];
}

export class MenuTable {
  private readonly nodes = new Map<number, Node>();
  private next = 1;

  private add(node: Node): number {
    const rid = this.next++;
    this.nodes.set(rid, node);
    return rid;
  }

  private find(rid: number): Node {
    const node = this.nodes.get(rid);
    if (!node) throw new Refusal('resource id ' + rid + ' not found');
    return node;
  }

  // The node under `rid` if its kind is one of `kinds`; `wanted` names them in the text.
  private get(rid: number, kinds: string[], wanted: string): Node {
    const node = this.find(rid);
    if (!kinds.includes(node.kind)) {
      const what = KIND_WORDS[node.kind];
      throw new Refusal('resource id ' + rid + ' is ' + (/^[aeiou]/.test(what) ? 'an ' : 'a ') + what + ', not ' + wanted);
    }
    return node;
  }

  close(rid: number): void {
    this.find(rid);
    this.nodes.delete(rid);
  }

  imageFamily(): Record<string, FamilyOperation> {
    const image = ({ args }: FamilyCall) => this.get(args.count('rid'), ['image'], 'an image');
    const cannotDecode = () => {
      throw new Refusal('decoding images is not supported: support for ICO or PNG images is not built in');
    };
    return {
      new: ({ args }) => {
        const rgba = args.required('rgba') as number[];
        const width = args.count('width');
        const height = args.count('height');
        if (width < 1 || height < 1) throw new Refusal('an image needs a width and a height of at least 1 pixel');
        if (width > 16384 || height > 16384) throw new Refusal('an image may be at most 16384 pixels wide and 16384 pixels high');
        if (!Array.isArray(rgba)) args.fail('rgba', 'invalid type: map, expected a sequence of bytes');
        if (rgba.length !== width * height * 4) {
          throw new Refusal(`a ${width}x${height} image needs ${width * height * 4} RGBA bytes, got ${rgba.length}`);
        }
        return this.add({ kind: 'image', id: '', text: '', enabled: true, width, height, rgba: [...rgba] });
      },
      from_bytes: cannotDecode,
      from_path: cannotDecode,
      rgba: (call) => new Uint8Array(image(call).rgba!).buffer,
      size: (call) => {
        const { width, height } = image(call);
        return { width, height };
      },
    };
  }

  private describe(rid: number): object {
    const { kind, id, text, enabled, checked, predefined, accelerator } = this.find(rid);
    return { rid, kind, id, text, enabled, checked, predefined, accelerator };
  }

  // Puts `items` into the menu `rid` at `index` (the end when undefined).
  private place(rid: number, items: unknown, index?: number): null {
    const menu = this.get(rid, ['menu', 'submenu'], 'a menu');
    const list = (Array.isArray(items) ? items : [items]) as number[];
    for (const item of list) {
      const node = this.find(item);
      if (node.kind === 'menu') throw new Refusal('a menu cannot be placed inside another; use a submenu');
      if (node.kind === 'image') this.get(item, [], 'a menu item');
      if (item === rid) throw new Refusal('a submenu cannot be placed inside itself');
      if (node.parent !== undefined) {
        throw new Refusal('the ' + KIND_WORDS[node.kind] + ' is already in a menu; remove it from there first');
      }
    }
    const at = index ?? menu.items!.length;
    if (at > menu.items!.length) {
      throw new Refusal(`index ${at} is past the end of the ${menu.kind} (${menu.items!.length} items)`);
    }
    menu.items!.splice(at, 0, ...list);
    for (const item of list) this.find(item).parent = rid;
    return null;
  }

  menuFamily(window: (call: FamilyCall) => string): Record<string, FamilyOperation> {
    const menu = ({ args }: FamilyCall) => this.get(args.count('rid'), ['menu', 'submenu'], 'a menu');
    const item = ({ args }: FamilyCall) =>
      this.get(args.count('rid'), ['submenu', 'item', 'check_item', 'icon_item', 'predefined'], 'a menu item');
    const search = (rid: number, id: string): number | null => {
      for (const child of this.find(rid).items ?? []) {
        if (this.find(child).id === id) return child;
        const inner = search(child, id);
        if (inner !== null) return inner;
      }
      return null;
    };
    const makeNode = (node: Node, items?: unknown): { rid: number; id: string } => {
      const rid = this.add(node);
      if (node.id === '') node.id = String(rid);
      if (items !== undefined) this.place(rid, items, undefined);
      return { rid, id: node.id };
    };
    return {
      new: ({ args }) => {
        const kind = args.string('kind');
        if (!(kind in KIND_WORDS) || kind === 'image') {
          args.fail('kind', 'unknown kind `' + kind + '`; expected one of menu, submenu, item, check_item, icon_item, predefined');
        }
        const node: Node = {
          kind, id: args.optionalString('id') ?? '', text: args.optionalString('text') ?? '',
          enabled: (args.optional('enabled') as boolean | undefined) ?? true,
        };
        if (kind === 'menu' || kind === 'submenu') node.items = [];
        const checked = args.optional('checked');
        if (checked !== undefined && kind !== 'check_item') throw new Refusal('only a check item has a checked state');
        if (kind === 'check_item') node.checked = checked === true;
        const accelerator = args.optionalString('accelerator');
        if (accelerator !== undefined) node.accelerator = accelerator;
        const icon = args.optional('icon') as number | undefined;
        if (icon !== undefined && kind !== 'icon_item') throw new Refusal('only an icon item has an icon');
        if (icon !== undefined) this.get(icon, ['image'], 'an image');
        if (kind === 'predefined') {
          const action = args.string('predefined');
          if (!PREDEFINED.includes(action)) {
            args.fail('predefined', 'unknown predefined item `' + action + '`; expected one of ' + PREDEFINED.join(', '));
          }
          node.predefined = action;
          if (node.id === '') node.id = action;
        }
        return makeNode(node, args.optional('items'));
      },
      create_default: () => makeNode({ kind: 'menu', id: 'default', text: '', enabled: true, items: [] }),
      append: (call) => this.place(call.args.count('rid'), call.args.required('items'), undefined),
      prepend: (call) => this.place(call.args.count('rid'), call.args.required('items'), 0),
      insert: (call) => this.place(call.args.count('rid'), call.args.required('items'), call.args.count('index')),
      remove: (call) => {
        const parent = menu(call);
        const child = call.args.count('item');
        const at = parent.items!.indexOf(child);
        if (at < 0) throw new Refusal('the menu item is not in this submenu');
        parent.items!.splice(at, 1);
        delete this.find(child).parent;
        return null;
      },
      remove_at: (call) => {
        const parent = menu(call);
        const index = call.args.count('index');
        if (index >= parent.items!.length) {
          throw new Refusal(`index ${index} is past the end of the ${parent.kind} (${parent.items!.length} items)`);
        }
        const [child] = parent.items!.splice(index, 1);
        delete this.find(child).parent;
        return this.describe(child);
      },
      items: (call) => menu(call).items!.map((rid) => this.describe(rid)),
      get: (call) => {
        menu(call);
        const found = search(call.args.count('rid'), call.args.string('id'));
        return found === null ? null : this.describe(found);
      },
      popup: (call) => (menu(call), window(call), null),
      set_as_window_menu: (call) => {
        if (call.args.optional('rid') !== undefined) this.get(call.args.count('rid'), ['menu'], 'a menu');
        window(call);
        return null;
      },
      set_as_app_menu: (call) => {
        if (call.args.optional('rid') !== undefined) this.get(call.args.count('rid'), ['menu'], 'a menu');
        return null;
      },
      set_as_windows_menu_for_nsapp: (call) => {
        this.get(call.args.count('rid'), ['submenu'], 'a submenu');
        throw new Refusal('set_as_windows_menu_for_nsapp: not supported on this platform');
      },
      set_as_help_menu_for_nsapp: (call) => {
        this.get(call.args.count('rid'), ['submenu'], 'a submenu');
        throw new Refusal('set_as_help_menu_for_nsapp: not supported on this platform');
      },
      text: (call) => item(call).text,
      set_text: (call) => ((item(call).text = call.args.string('text')), null),
      is_enabled: (call) => item(call).enabled,
      set_enabled: (call) => ((item(call).enabled = call.args.boolean('enabled')), null),
      set_accelerator: (call) => {
        const node = item(call);
        const accelerator = call.args.optionalString('accelerator');
        if (accelerator === undefined) delete node.accelerator;
        else node.accelerator = accelerator;
        return null;
      },
      is_checked: (call) => this.get(call.args.count('rid'), ['check_item'], 'a check item').checked,
      set_checked: (call) => {
        this.get(call.args.count('rid'), ['check_item'], 'a check item').checked = call.args.boolean('checked');
        return null;
      },
      set_icon: (call) => {
        const node = this.get(call.args.count('rid'), ['icon_item'], 'an icon item');
        const icon = call.args.optional('icon') as number | undefined;
        if (icon !== undefined) this.get(icon, ['image'], 'an image');
        node.icon = icon ?? null;
        return null;
      },
    };
  }
}
