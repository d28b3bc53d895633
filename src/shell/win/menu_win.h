// Win32 drawings of the portable menu model: a menu bar (HMENU of popups) for a window and a
// popup for a context menu. A drawing is a snapshot of the model; to show a change, build it
// again. Accelerators are shown after the item's text; they are not bound as keys.
// Internal to src/shell/win. REQUIRES: main thread.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "shell/menu/menu_model.h"

namespace quillora::shell::win {

// The command identifiers of one window's menu drawings. An identifier stays taken while the
// drawing that holds it is alive, so a WM_COMMAND can only ever name an item of a live drawing.
// Freed identifiers are handed out again last (the search goes round the whole range first).
class CommandIds {
 public:
  // WM_COMMAND identifiers are 16 bits; the system's own commands start at 0xF000.
  static constexpr UINT kFirst = 0x1000;
  static constexpr UINT kEnd = 0xF000;
  // Nothing when every identifier is taken.
  std::optional<UINT> take();
  void give_back(UINT id) { taken_.erase(id); }

 private:
  std::set<UINT> taken_;
  UINT next_ = kFirst;
};

// One drawn menu and the command identifiers of its items.
class DrawnMenu {
 public:
  // kind: a menu bar, or a popup for a context menu.
  enum class Kind { kBar, kPopup };
  // Items beyond the identifiers left are drawn greyed.
  DrawnMenu(const std::shared_ptr<menu::MenuNode>& menu, Kind kind, CommandIds& ids);
  ~DrawnMenu();
  DrawnMenu(const DrawnMenu&) = delete;
  DrawnMenu& operator=(const DrawnMenu&) = delete;

  HMENU handle() const { return handle_; }
  // The item behind a WM_COMMAND identifier of this drawing; null when it is not one of its
  // own or the model node is gone.
  std::shared_ptr<menu::MenuNode> item(UINT command) const;
  // The command identifiers this drawing gave its items.
  std::vector<UINT> commands() const;

 private:
  HMENU build(const menu::MenuNode& menu, Kind kind);

  CommandIds& ids_;
  HMENU handle_ = nullptr;
  std::map<UINT, std::weak_ptr<menu::MenuNode>> items_;
};

}  // namespace quillora::shell::win
