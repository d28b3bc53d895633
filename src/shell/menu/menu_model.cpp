/*
 * Keeps menus as trees of shared nodes and holds the rules for changing them. A node owns its
 * items through items_, while an item points back through a plain parent_ pointer; insert_items,
 * remove_item_at and the destructor keep the two in step. insert_items makes its checks before it
 * changes anything, so a refused insertion leaves the tree as it was. Two constant tables tie
 * kinds and predefined actions to their words, and make_default_menu builds a ready-made tree
 * through the same insertion path.
 */
#include "shell/menu/menu_model.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quillora::shell::menu {
namespace {

// word is the spelling looked up and listed for callers, name the wording used in error messages.
// A kind without a row would be called "menu item" and could not be found by word.
struct KindRow {
  MenuKind kind;
  std::string_view word;
  std::string_view name;
};
constexpr std::array kKinds = {
    KindRow{MenuKind::kMenu, "menu", "menu"},
    KindRow{MenuKind::kSubmenu, "submenu", "submenu"},
    KindRow{MenuKind::kItem, "item", "menu item"},
    KindRow{MenuKind::kCheckItem, "check_item", "check item"},
    KindRow{MenuKind::kIconItem, "icon_item", "icon item"},
    KindRow{MenuKind::kPredefined, "predefined", "predefined item"},
};

// word doubles as the id of the items built by predefined(), and text is their default label; the
// separator's is empty.
struct PredefinedRow {
  PredefinedAction action;
  std::string_view word;
  std::string_view text;
};
constexpr std::array kPredefined = {
    PredefinedRow{PredefinedAction::kSeparator, "separator", ""},
    PredefinedRow{PredefinedAction::kCopy, "copy", "Copy"},
    PredefinedRow{PredefinedAction::kCut, "cut", "Cut"},
    PredefinedRow{PredefinedAction::kPaste, "paste", "Paste"},
    PredefinedRow{PredefinedAction::kSelectAll, "select_all", "Select All"},
    PredefinedRow{PredefinedAction::kUndo, "undo", "Undo"},
    PredefinedRow{PredefinedAction::kRedo, "redo", "Redo"},
    PredefinedRow{PredefinedAction::kMinimize, "minimize", "Minimize"},
    PredefinedRow{PredefinedAction::kMaximize, "maximize", "Maximize"},
    PredefinedRow{PredefinedAction::kFullscreen, "fullscreen", "Toggle Full Screen"},
    PredefinedRow{PredefinedAction::kCloseWindow, "close_window", "Close Window"},
    PredefinedRow{PredefinedAction::kQuit, "quit", "Quit"},
    PredefinedRow{PredefinedAction::kAbout, "about", "About"},
};

template <typename Rows>
std::string joined_words(const Rows& rows) {
  std::string out;
  for (const auto& row : rows) out += (out.empty() ? "" : ", ") + std::string(row.word);
  return out;
}

std::shared_ptr<MenuNode> predefined(PredefinedAction action) {
  auto node = std::make_shared<MenuNode>(MenuKind::kPredefined);
  node->action = action;
  node->id = predefined_word(action);
  node->text = predefined_default_text(action);
  return node;
}

std::shared_ptr<MenuNode> submenu(std::string id, std::string text,
                                  std::vector<PredefinedAction> actions) {
  auto node = std::make_shared<MenuNode>(MenuKind::kSubmenu);
  node->id = std::move(id);
  node->text = std::move(text);
  std::vector<std::shared_ptr<MenuNode>> items;
  for (PredefinedAction action : actions) items.push_back(predefined(action));
  (void)insert_items(*node, 0, items);  // fresh items, far within the limits
  return node;
}

// The shape of the tree below a node: how many nodes and how many levels. Walked with a stack
// of its own, so the thread's stack never limits it.
struct TreeShape {
  std::size_t nodes = 0;
  std::size_t levels = 0;
};

// The top node itself is not counted: a submenu holding two plain items gives nodes 2 and levels
// 1, a plain item 0 and 0.
TreeShape shape_below(const MenuNode& top) {
  TreeShape shape;
  std::vector<std::pair<const MenuNode*, std::size_t>> pending{{&top, 0}};
  while (!pending.empty()) {
    auto [node, level] = pending.back();
    pending.pop_back();
    for (const auto& item : node->items()) {
      ++shape.nodes;
      shape.levels = std::max(shape.levels, level + 1);
      pending.emplace_back(item.get(), level + 1);
    }
  }
  return shape;
}

std::string already_in_a_menu(const MenuNode& item) {
  return "the " + std::string(item.kind_name()) +
         " is already in a menu; remove it from there first";
}

}  // namespace

std::string_view MenuNode::kind_name() const {
  for (const KindRow& row : kKinds) {
    if (row.kind == kind_) return row.name;
  }
  return "menu item";
}

bool MenuNode::takes_accelerator() const {
  if (holds_items()) return false;
  return !(kind_ == MenuKind::kPredefined && action == PredefinedAction::kSeparator);
}

// Items are shared and may outlive their menu. Clearing parent_ keeps contains() and insert_items
// from following a dangling pointer, and lets the item be placed in another menu.
MenuNode::~MenuNode() {
  for (const auto& item : items_) {
    if (item->parent_ == this) item->parent_ = nullptr;
  }
}

// Climbs from node towards its top instead of searching downwards, so the cost is the depth. A
// node contains itself.
bool MenuNode::contains(const MenuNode& node) const {
  for (const MenuNode* at = &node; at != nullptr; at = at->parent_) {
    if (at == this) return true;
  }
  return false;
}

// Does not test this node itself. When ids repeat, the first in item order wins: in the default
// menu "close_window" finds the item under File, not the one under Window.
std::shared_ptr<MenuNode> MenuNode::find(std::string_view wanted) const {
  // Depth first in item order: the items still to visit, the next one on top.
  std::vector<const std::shared_ptr<MenuNode>*> pending;
  // Pushed in reverse so that the first item is popped first; its own items then go on top, ahead
  // of its siblings. The pointers refer into the items_ vectors, which must not change during the
  // search.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) pending.push_back(&*it);
  while (!pending.empty()) {
    const std::shared_ptr<MenuNode>& item = *pending.back();
    pending.pop_back();
    if (item->id == wanted) return item;
    for (auto it = item->items_.rbegin(); it != item->items_.rend(); ++it) {
      pending.push_back(&*it);
    }
  }
  return nullptr;
}

std::string with_article(std::string_view noun) {
  bool vowel =
      !noun.empty() && std::string_view("aeiou").find(noun.front()) != std::string_view::npos;
  return (vowel ? "an " : "a ") + std::string(noun);
}

std::string_view menu_kind_word(MenuKind kind) {
  for (const KindRow& row : kKinds) {
    if (row.kind == kind) return row.word;
  }
  return "item";
}

std::optional<MenuKind> menu_kind_from_word(std::string_view word) {
  for (const KindRow& row : kKinds) {
    if (row.word == word) return row.kind;
  }
  return std::nullopt;
}

std::string_view predefined_word(PredefinedAction action) {
  for (const PredefinedRow& row : kPredefined) {
    if (row.action == action) return row.word;
  }
  return "separator";
}

std::optional<PredefinedAction> predefined_from_word(std::string_view word) {
  for (const PredefinedRow& row : kPredefined) {
    if (row.word == word) return row.action;
  }
  return std::nullopt;
}

std::string_view predefined_default_text(PredefinedAction action) {
  for (const PredefinedRow& row : kPredefined) {
    if (row.action == action) return row.text;
  }
  return "";
}

std::string menu_kind_words() { return joined_words(kKinds); }
std::string predefined_words() { return joined_words(kPredefined); }

// index may equal the number of items, which appends.
Result<void> insert_items(MenuNode& menu, std::size_t index,
                          const std::vector<std::shared_ptr<MenuNode>>& items) {
  if (!menu.holds_items()) {
    return make_error(with_article(menu.kind_name()) + " holds no items");
  }
  if (index > menu.items_.size()) {
    return make_error("index " + std::to_string(index) + " is past the end of the " +
                      std::string(menu.kind_name()) + " (" + std::to_string(menu.items_.size()) +
                      " items)");
  }
  // Where `menu` sits in its tree: the tree's top node and how many levels down.
  const MenuNode* top = &menu;
  std::size_t level = 0;
  while (top->parent_ != nullptr) {
    top = top->parent_;
    ++level;
  }
  std::size_t added = 0;
  std::size_t deepest = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuNode& item = *items[i];
    if (item.kind() == MenuKind::kMenu) {
      return make_error("a menu cannot be placed inside another; use a submenu");
    }
    // Catches menu itself and its ancestors. A detached top submenu has no parent, so the next
    // check would let it through and the tree would become a loop that shape_below never finishes
    // walking.
    if (item.contains(menu)) {
      return make_error(with_article(menu.kind_name()) + " cannot be placed inside itself");
    }
    // parent_ is set only after the checks, so it cannot reveal the same item listed twice in one
    // call; this scan does.
    const bool listed_before =
        std::any_of(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(i),
                    [&](const auto& other) { return other.get() == &item; });
    if (item.parent_ != nullptr || listed_before) return make_error(already_in_a_menu(item));
    const TreeShape below = shape_below(item);
    added += 1 + below.nodes;
    // For a submenu of plain items going into a top menu, level is 0 and below.levels is 1, so
    // deepest becomes 2.
    deepest = std::max(deepest, level + 1 + below.levels);
  }
  if (deepest > kMaxMenuDepth) {
    return make_error("menus nest at most " + std::to_string(kMaxMenuDepth) + " levels deep");
  }
  // Counted from the tree's top, so adding to a nested submenu cannot slip past the limit. The top
  // node itself is not counted.
  if (shape_below(*top).nodes + added > kMaxMenuItems) {
    return make_error("a menu holds at most " + std::to_string(kMaxMenuItems) +
                      " items, counting those of its submenus");
  }
  for (const auto& item : items) item->parent_ = &menu;
  menu.items_.insert(menu.items_.begin() + static_cast<std::ptrdiff_t>(index), items.begin(),
                     items.end());
  return {};
}

Result<std::shared_ptr<MenuNode>> remove_item_at(MenuNode& menu, std::size_t index) {
  if (!menu.holds_items()) {
    return make_error(with_article(menu.kind_name()) + " holds no items");
  }
  if (index >= menu.items_.size()) {
    return make_error("index " + std::to_string(index) + " is past the end of the " +
                      std::string(menu.kind_name()) + " (" + std::to_string(menu.items_.size()) +
                      " items)");
  }
  // This copy keeps the item alive once erase drops the menu's own reference, so parent_ can still
  // be cleared and the caller gets the node.
  auto item = menu.items_[index];
  menu.items_.erase(menu.items_.begin() + static_cast<std::ptrdiff_t>(index));
  item->parent_ = nullptr;
  return item;
}

// Looks among direct items only, by identity and not by id; false when the item sits deeper or
// elsewhere.
bool remove_item(MenuNode& menu, const MenuNode& item) {
  const auto& items = menu.items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].get() == &item) return remove_item_at(menu, i).ok();
  }
  return false;
}

// Builds a fresh tree on each call: 5 submenus holding 17 items, so 22 nodes on 2 levels.
std::shared_ptr<MenuNode> make_default_menu() {
  using A = PredefinedAction;
  auto menu = std::make_shared<MenuNode>(MenuKind::kMenu);
  menu->id = "default";
  (void)insert_items(
      *menu, 0,
      {
          submenu("file", "File", {A::kCloseWindow, A::kSeparator, A::kQuit}),
          submenu("edit", "Edit",
                  {A::kUndo, A::kRedo, A::kSeparator, A::kCut, A::kCopy, A::kPaste, A::kSeparator,
                   A::kSelectAll}),
          submenu("view", "View", {A::kFullscreen}),
          submenu("window", "Window", {A::kMinimize, A::kMaximize, A::kSeparator, A::kCloseWindow}),
          submenu("help", "Help", {A::kAbout}),
      });
  return menu;
}

}  // namespace quillora::shell::menu
