// Win32 drawings of the portable menu model: a menu bar (HMENU of popups) for a window and a
// popup for a context menu. A drawing is a snapshot of the model; to show a change, build it
// again. Accelerators are shown after the item's text; they are not bound as keys.
// Internal to src/shell/win. REQUIRES: main thread.
#pragma once

#include <windows.h>

#include <map>
#include <memory>

#include "shell/families/menu_model.h"

namespace quillora::shell::win {

// One drawn menu and the command identifiers of its items.
class DrawnMenu {
 public:
  // kind: a menu bar, or a popup for a context menu.
  enum class Kind { kBar, kPopup };
  DrawnMenu(const std::shared_ptr<families::MenuNode>& menu, Kind kind);
  ~DrawnMenu();
  DrawnMenu(const DrawnMenu&) = delete;
  DrawnMenu& operator=(const DrawnMenu&) = delete;

  HMENU handle() const { return handle_; }
  // The item behind a WM_COMMAND identifier of this drawing; null when it is not one of its
  // own or the model node is gone.
  std::shared_ptr<families::MenuNode> item(UINT command) const;

 private:
  HMENU build(const families::MenuNode& menu, Kind kind);

  HMENU handle_ = nullptr;
  std::map<UINT, std::weak_ptr<families::MenuNode>> items_;
  UINT next_command_;
};

}  // namespace quillora::shell::win
