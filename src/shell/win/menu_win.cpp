#include "shell/win/menu_win.h"

#include <atomic>

#include "platform/text.h"

namespace quillora::shell::win {
namespace {

using families::MenuKind;
using families::MenuNode;
using families::PredefinedAction;

// Each drawing gets its own range of command identifiers, so a command from an old drawing
// can never be taken for an item of a new one.
std::atomic<UINT> next_range{0x1000};
constexpr UINT kRangeSize = 0x1000;

std::wstring item_text(const MenuNode& node) {
  std::wstring text;
  // '&' marks a mnemonic for the system; the page's text is shown as written.
  for (wchar_t c : platform::to_utf16(node.text)) {
    if (c == L'&') text += L'&';
    text += c;
  }
  if (node.accelerator) text += L"\t" + platform::to_utf16(node.accelerator->text());
  return text;
}

}  // namespace

DrawnMenu::DrawnMenu(const std::shared_ptr<MenuNode>& menu, Kind kind)
    : next_command_(next_range.fetch_add(kRangeSize)) {
  if (next_command_ >= 0xF000 - kRangeSize) {  // system commands start at 0xF000
    next_range = 0x1000;
    next_command_ = next_range.fetch_add(kRangeSize);
  }
  handle_ = build(*menu, kind);
}

DrawnMenu::~DrawnMenu() {
  if (handle_ != nullptr) DestroyMenu(handle_);
}

std::shared_ptr<MenuNode> DrawnMenu::item(UINT command) const {
  auto it = items_.find(command);
  return it == items_.end() ? nullptr : it->second.lock();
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
      HMENU sub = build(*node, Kind::kPopup);
      AppendMenuW(handle, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text.c_str());
      continue;
    }
    if (node->kind() == MenuKind::kCheckItem && node->checked) flags |= MF_CHECKED;
    UINT command = next_command_++;
    items_.emplace(command, node);
    AppendMenuW(handle, flags, command, text.c_str());
  }
  return handle;
}

}  // namespace quillora::shell::win
