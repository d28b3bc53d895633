// MenuNode: one menu, submenu or item as pages build them, held by resource id in the shared
// ResourceTable and drawn by the platform backend (a window's menu bar, a context menu).
//
// The model is the truth: the backend draws from it and writes back only what the user
// changes (a check item toggled by a click). Nodes form trees: a node sits in at most one
// menu or submenu at a time, and insert_items() keeps every tree within kMaxMenuDepth levels
// and kMaxMenuItems nodes. So a walk over a tree visits each node once, and a recursive walk
// (the backends' drawings) is never deeper than kMaxMenuDepth.
//
// REQUIRES: main thread (no locking).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "shell/menu/menu_accelerator.h"
#include "shell/menu/resource.h"

namespace quillora::shell::menu {

// How far one tree of menus may grow. A tree is a node with everything inside it, at any
// depth; its own items are at level 1, the items of a submenu among them at level 2, and so
// on. Real menus stay far below both figures; they keep a page from making the main thread
// walk or draw without end.
inline constexpr std::size_t kMaxMenuDepth = 16;    // levels below the top node
inline constexpr std::size_t kMaxMenuItems = 1000;  // nodes below the top node, all levels

enum class MenuKind { kMenu, kSubmenu, kItem, kCheckItem, kIconItem, kPredefined };

// The built-in items and what activating one does.
enum class PredefinedAction {
  kSeparator,  // a line between groups; not activatable
  kCopy,       // the web view's editing commands
  kCut,
  kPaste,
  kSelectAll,
  kUndo,
  kRedo,
  kMinimize,     // the window
  kMaximize,     // maximize, or restore when maximized
  kFullscreen,   // enter, or leave when full screen
  kCloseWindow,  // as the window's close button
  kQuit,         // closes every window, so the application ends
  kAbout,        // a small dialog naming the application
};

class MenuNode final : public Resource {
 public:
  explicit MenuNode(MenuKind kind) : kind_(kind) {}
  ~MenuNode() override;
  MenuNode(const MenuNode&) = delete;
  MenuNode& operator=(const MenuNode&) = delete;

  MenuKind kind() const { return kind_; }
  // "menu", "submenu", "menu item", "check item", "icon item", "predefined item".
  std::string_view kind_name() const override;
  // Menus and submenus hold items.
  bool holds_items() const { return kind_ == MenuKind::kMenu || kind_ == MenuKind::kSubmenu; }
  // Items that can be activated carry a shortcut: not menus, submenus or separators.
  bool takes_accelerator() const;

  // Whether `node` is this node or is inside it, at any depth.
  bool contains(const MenuNode& node) const;
  // The first node with `id` inside this one, depth first, in item order; null when none.
  std::shared_ptr<MenuNode> find(std::string_view id) const;
  // The items of a menu or submenu, in order. Changed only by insert_items() and removal.
  const std::vector<std::shared_ptr<MenuNode>>& items() const { return items_; }
  // The menu or submenu this node is in; null when it is in none.
  const MenuNode* parent() const { return parent_; }

  std::string id;    // the page's name for the node; reported when it is activated
  std::string text;  // the label; '_' is shown as written, never as a mnemonic
  bool enabled = true;
  bool checked = false;  // check items
  std::optional<Accelerator> accelerator;
  PredefinedAction action = PredefinedAction::kSeparator;  // predefined items
  std::shared_ptr<Resource> icon;                          // icon items: an image, or none
  // The resource id the page last got for this node; it may have been released since.
  ResourceId handle = 0;

 private:
  friend Result<void> insert_items(MenuNode&, std::size_t,
                                   const std::vector<std::shared_ptr<MenuNode>>&);
  friend Result<std::shared_ptr<MenuNode>> remove_item_at(MenuNode&, std::size_t);

  MenuKind kind_;
  std::vector<std::shared_ptr<MenuNode>> items_;  // menus and submenus
  MenuNode* parent_ = nullptr;                    // cleared by the parent's removal or end
};

// `noun` with "a" or "an" before it.
std::string with_article(std::string_view noun);

// The page's names for kinds and predefined actions ("check_item", "select_all", ...).
std::string_view menu_kind_word(MenuKind kind);
std::optional<MenuKind> menu_kind_from_word(std::string_view word);
std::string_view predefined_word(PredefinedAction action);
std::optional<PredefinedAction> predefined_from_word(std::string_view word);
// The label a predefined item has until the page sets one ("Copy", "Select All", ...).
std::string_view predefined_default_text(PredefinedAction action);
// The words pages may use, for error texts: "menu, submenu, item, ...".
std::string menu_kind_words();
std::string predefined_words();

// Puts `items` into `menu` before position `index` (0 .. size). Checks everything first and
// changes nothing on failure: `menu` must hold items, no item may be a menu, no item may
// contain `menu` (a menu cannot end up inside itself), no item may already be in a menu (or
// twice in `items`), and the tree that `menu` is in must stay within kMaxMenuDepth levels and
// kMaxMenuItems nodes.
Result<void> insert_items(MenuNode& menu, std::size_t index,
                          const std::vector<std::shared_ptr<MenuNode>>& items);
// Takes the item at `index` out of `menu` and returns it.
Result<std::shared_ptr<MenuNode>> remove_item_at(MenuNode& menu, std::size_t index);
// Takes the first occurrence of `item` out of `menu`; false when it is not there.
bool remove_item(MenuNode& menu, const MenuNode& item);

// The shell's default application menu: File, Edit, View, Window and Help submenus of
// predefined items.
std::shared_ptr<MenuNode> make_default_menu();

}  // namespace quillora::shell::menu
