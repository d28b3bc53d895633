// Accelerator: a menu item's keyboard shortcut, parsed from text such as "CmdOrCtrl+Shift+K".
//
// The text is modifiers and one key joined by '+', compared without regard to letter case.
// Modifiers: Ctrl/Control, Shift, Alt/Option, Super/Meta/Cmd/Command (the logo key here),
// CmdOrCtrl/CommandOrControl (Ctrl here). Keys: a letter, a digit, F1 to F24, a named key
// (Space, Tab, Enter, Escape, Backspace, Delete, Insert, Home, End, PageUp, PageDown, Up, Down,
// Left, Right, Plus) or one of the punctuation characters - = [ ] \ ; ' , . / `.
// Pure functions, safe on any thread.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace quillora::shell::menu {

struct Accelerator {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  // Canonical key name: "K", "5", "F5", "Space", "PageUp", "Plus", "-", ...
  std::string key;

  // The canonical text: modifiers in the order Ctrl, Shift, Alt, Super, then the key.
  std::string text() const;
  bool operator==(const Accelerator&) const = default;
};

// Parses `text`; the error says what is wrong with it.
Result<Accelerator> parse_accelerator(std::string_view text);

}  // namespace quillora::shell::menu
