/*
 * Builds a Win32 menu from a tree of menu nodes and maps command identifiers back to those nodes.
 * The DrawnMenu constructor walks the tree through build, which takes identifiers from the shared
 * CommandIds and records them in items_; the destructor gives them back, so the CommandIds must
 * outlive the drawing.
 */
#include "shell/win/menu_win.h"

#include "platform/text.h"

namespace quillora::shell::win {
namespace {

using menu::MenuKind;
using menu::MenuNode;
using menu::PredefinedAction;

std::wstring item_text(const MenuNode& node) {
  std::wstring text;
  // '&' marks a mnemonic for the system; the page's text is shown as written.
  for (wchar_t c : platform::to_utf16(node.text)) {
    // "Save & Exit" becomes "Save && Exit", which the system draws with a single ampersand.
    if (c == L'&') text += L'&';
    text += c;
  }
  if (node.accelerator) text += L"\t" + platform::to_utf16(node.accelerator->text());
  return text;
}

}  // namespace

std::optional<UINT> CommandIds::take() {
  for (UINT tried = 0; tried < kEnd - kFirst; ++tried) {
    const UINT id = next_;
    // Advances even when the identifier is taken, and wraps from 0xEFFF to 0x1000.
    next_ = next_ + 1 == kEnd ? kFirst : next_ + 1;
    if (taken_.insert(id).second) return id;
  }
  return std::nullopt;
}

DrawnMenu::DrawnMenu(const std::shared_ptr<MenuNode>& menu, Kind kind, CommandIds& ids)
    : ids_(ids) {
  handle_ = build(*menu, kind);
}

DrawnMenu::~DrawnMenu() {
  // DestroyMenu also destroys attached submenus, so the top handle is enough.
  if (handle_ != nullptr) DestroyMenu(handle_);
  for (const auto& entry : items_) ids_.give_back(entry.first);
}

std::shared_ptr<MenuNode> DrawnMenu::item(UINT command) const {
  auto it = items_.find(command);
  return it == items_.end() ? nullptr : it->second.lock();
}

std::vector<UINT> DrawnMenu::commands() const {
  std::vector<UINT> all;
  for (const auto& entry : items_) all.push_back(entry.first);
  return all;
}

// Recursive once per level of submenus: the model keeps every menu within kMaxMenuDepth.
HMENU DrawnMenu::build(const MenuNode& menu, Kind kind) {
  HMENU handle = kind == Kind::kBar ? CreateMenu() : CreatePopupMenu();
  for (const auto& node : menu.items()) {
    if (node->kind() == MenuKind::kPredefined && node->action == PredefinedAction::kSeparator) {
      AppendMenuW(handle, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    UINT flags = MF_STRING | (node->enabled ? MF_ENABLED : MF_GRAYED);
    const std::wstring text = item_text(*node);
    if (node->holds_items()) {
      // A submenu entry uses up no identifier; once appended, the popup belongs to its parent.
      HMENU sub = build(*node, Kind::kPopup);
      AppendMenuW(handle, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text.c_str());
      continue;
    }
    if (node->kind() == MenuKind::kCheckItem && node->checked) flags |= MF_CHECKED;
    const std::optional<UINT> command = ids_.take();
    if (!command) {
      // Identifier 0 lies outside the range take() hands out, so item(0) finds nothing.
      AppendMenuW(handle, MF_STRING | MF_GRAYED, 0, text.c_str());
      continue;
    }
    // Held weakly: the drawing does not keep a removed node alive.
    items_.emplace(*command, node);
    AppendMenuW(handle, flags, *command, text.c_str());
  }
  return handle;
}

}  // namespace quillora::shell::win
