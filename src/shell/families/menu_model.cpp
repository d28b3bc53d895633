/*
 * Keeps a menu as a tree of shared nodes and translates node kinds and predefined actions to and
 * from words. Each pair of lookups reads one constant table, so both directions agree. Insertion
 * and removal by index check the menu's kind and the index before touching its item list, and
 * answer a refusal with an error text. The default menu is assembled directly from fresh nodes,
 * without passing through those checks.
 */
#include "shell/families/menu_model.h"

#include <array>

namespace quillora::shell::families {
namespace {

struct KindRow {
  MenuKind kind;
  std::string_view word;
  std::string_view name;
};
// Lookups scan the rows and take the first match. A kind without a row is not reported:
// menu_kind_word falls back to "item" and kind_name to "menu item", so a new kind needs a row
// here. `word` is the form that menu_kind_from_word reads back, `name` the form used in error
// texts.
constexpr std::array kKinds = {
    KindRow{MenuKind::kMenu, "menu", "menu"},
    KindRow{MenuKind::kSubmenu, "submenu", "submenu"},
    KindRow{MenuKind::kItem, "item", "menu item"},
    KindRow{MenuKind::kCheckItem, "check_item", "check item"},
    KindRow{MenuKind::kIconItem, "icon_item", "icon item"},
    KindRow{MenuKind::kPredefined, "predefined", "predefined item"},
};

struct PredefinedRow {
  PredefinedAction action;
  std::string_view word;
  std::string_view text;
};
// An action without a row would silently get the word "separator" and an empty text, the same
// answers as the real separator.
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
  // The comma goes in front of each word but the first, so kKinds gives "menu, submenu, item" and
  // so on, in table order with no trailing comma.
  for (const auto& row : rows) out += (out.empty() ? "" : ", ") + std::string(row.word);
  return out;
}

std::shared_ptr<MenuNode> predefined(PredefinedAction action) {
  auto node = std::make_shared<MenuNode>(MenuKind::kPredefined);
  node->action = action;
  // The id is the action's word, so nodes with the same action share an id: the default menu has
  // "close_window" under both File and Window.
  node->id = predefined_word(action);
  node->text = predefined_default_text(action);
  return node;
}

std::shared_ptr<MenuNode> submenu(std::string id, std::string text,
                                  std::vector<PredefinedAction> actions) {
  auto node = std::make_shared<MenuNode>(MenuKind::kSubmenu);
  node->id = std::move(id);
  node->text = std::move(text);
  for (PredefinedAction action : actions) node->items.push_back(predefined(action));
  return node;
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
  // Among predefined items the separator alone is refused; the action is looked at only for that
  // kind.
  return !(kind_ == MenuKind::kPredefined && action == PredefinedAction::kSeparator);
}

// Compares addresses, not ids, and counts a node as containing itself. insert_items depends on
// both.
bool MenuNode::contains(const MenuNode& node) const {
  if (this == &node) return true;
  for (const auto& item : items) {
    if (item->contains(node)) return true;
  }
  return false;
}

// Searches depth first: an item is tested before its children, and its children before its next
// sibling. With repeated ids the first in that order wins, so "close_window" in the default menu
// finds the one under File. The node the search starts from is not tested.
std::shared_ptr<MenuNode> MenuNode::find(std::string_view wanted) const {
  for (const auto& item : items) {
    if (item->id == wanted) return item;
    if (auto inner = item->find(wanted)) return inner;
  }
  return nullptr;
}

// Looks only at a lowercase first letter, which suits the names in kKinds: "an icon item", "a
// submenu".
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

// The match is exact and case-sensitive: "check_item" is found, while the display name "check
// item" gives nullopt.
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

Result<void> insert_items(MenuNode& menu, std::size_t index,
                          const std::vector<std::shared_ptr<MenuNode>>& items) {
  if (!menu.holds_items()) {
    return make_error(with_article(menu.kind_name()) + " holds no items");
  }
  // An index equal to the size is allowed and appends: with 3 items, 0 to 3 pass and 4 fails.
  if (index > menu.items.size()) {
    return make_error("index " + std::to_string(index) + " is past the end of the " +
                      std::string(menu.kind_name()) + " (" + std::to_string(menu.items.size()) +
                      " items)");
  }
  // All items are checked before the first is inserted, so a refusal leaves the menu unchanged.
  for (const auto& item : items) {
    if (item->kind() == MenuKind::kMenu) {
      return make_error("a menu cannot be placed inside another; use a submenu");
    }
    // Catches both the menu itself and any node above it. Either would close a cycle, and contains
    // and find would then recurse without end.
    if (item->contains(menu)) {
      return make_error(with_article(menu.kind_name()) + " cannot be placed inside itself");
    }
  }
  menu.items.insert(menu.items.begin() + static_cast<std::ptrdiff_t>(index), items.begin(),
                    items.end());
  return {};
}

Result<std::shared_ptr<MenuNode>> remove_item_at(MenuNode& menu, std::size_t index) {
  if (!menu.holds_items()) {
    return make_error(with_article(menu.kind_name()) + " holds no items");
  }
  // Unlike insertion, the index must name an existing item: with 3 items, 3 is already refused.
  if (index >= menu.items.size()) {
    return make_error("index " + std::to_string(index) + " is past the end of the " +
                      std::string(menu.kind_name()) + " (" + std::to_string(menu.items.size()) +
                      " items)");
  }
  // Takes a share of the node before the erase, so it outlives its place in the list and passes to
  // the caller.
  auto item = menu.items[index];
  menu.items.erase(menu.items.begin() + static_cast<std::ptrdiff_t>(index));
  return item;
}

bool remove_item(MenuNode& menu, const MenuNode& item) {
  for (auto it = menu.items.begin(); it != menu.items.end(); ++it) {
    if (it->get() == &item) {
      // The erase may drop the last owner, so the caller must not use `item` after a true result
      // unless it holds a share. Returning at once also avoids stepping the invalidated iterator.
      menu.items.erase(it);
      return true;
    }
  }
  return false;
}

// Builds new nodes on each call, so changing one returned menu does not affect another.
std::shared_ptr<MenuNode> make_default_menu() {
  using A = PredefinedAction;
  auto menu = std::make_shared<MenuNode>(MenuKind::kMenu);
  menu->id = "default";
  menu->items = {
      submenu("file", "File", {A::kCloseWindow, A::kSeparator, A::kQuit}),
      submenu("edit", "Edit",
              {A::kUndo, A::kRedo, A::kSeparator, A::kCut, A::kCopy, A::kPaste, A::kSeparator,
               A::kSelectAll}),
      submenu("view", "View", {A::kFullscreen}),
      submenu("window", "Window", {A::kMinimize, A::kMaximize, A::kSeparator, A::kCloseWindow}),
      submenu("help", "Help", {A::kAbout}),
  };
  return menu;
}

}  // namespace quillora::shell::families
