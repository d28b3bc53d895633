/*
 * Turns shortcut text into modifier flags plus one canonical key name, and back into text.
 * parse_accelerator cuts the text at each '+', gives the parts before the last to apply_modifier
 * and the last to key_name, and returns an error at the first part that does not fit. Because a
 * key is stored under one name however it was typed, "control+esc" and "Ctrl+Escape" compare
 * equal, and text() writes both as "Ctrl+Escape".
 */
#include "shell/menu/menu_accelerator.h"

#include <array>
#include <cctype>
#include <optional>
#include <vector>

#include "common/ascii.h"

namespace quillora::shell::menu {
namespace {

// Named keys: every spelling (lower case) with its canonical name.
struct NamedKey {
  std::string_view spelling;
  std::string_view name;
};
// key_name lower-cases its token before searching here, so a spelling with a capital would never
// match, and a one-character spelling would never be reached.
constexpr std::array kNamedKeys = {
    NamedKey{"space", "Space"},
    NamedKey{"tab", "Tab"},
    NamedKey{"enter", "Enter"},
    NamedKey{"return", "Enter"},
    NamedKey{"escape", "Escape"},
    NamedKey{"esc", "Escape"},
    NamedKey{"backspace", "Backspace"},
    NamedKey{"delete", "Delete"},
    NamedKey{"del", "Delete"},
    NamedKey{"insert", "Insert"},
    NamedKey{"home", "Home"},
    NamedKey{"end", "End"},
    NamedKey{"pageup", "PageUp"},
    NamedKey{"pagedown", "PageDown"},
    NamedKey{"up", "Up"},
    NamedKey{"arrowup", "Up"},
    NamedKey{"down", "Down"},
    NamedKey{"arrowdown", "Down"},
    NamedKey{"left", "Left"},
    NamedKey{"arrowleft", "Left"},
    NamedKey{"right", "Right"},
    NamedKey{"arrowright", "Right"},
    NamedKey{"plus", "Plus"},
};
constexpr std::string_view kPunctuation = "-=[]\\;',./`";

// The canonical name of key `token`, or nothing when it is not a key.
std::optional<std::string> key_name(std::string_view token) {
  // A one-character token is settled in this branch, so the F-key code below can read spelled[1];
  // parse_accelerator has already turned away an empty one.
  if (token.size() == 1) {
    unsigned char c = static_cast<unsigned char>(token[0]);
    if (is_ascii_letter(token[0])) return std::string(1, ascii_upper(token[0]));
    if (std::isdigit(c)) return std::string(token);
    if (kPunctuation.find(token[0]) != std::string_view::npos) return std::string(token);
    return std::nullopt;
  }
  std::string spelled = to_ascii_lower(token);
  for (const NamedKey& named : kNamedKeys) {
    if (named.spelling == spelled) return std::string(named.name);
  }
  // F1 .. F24
  if (spelled.size() <= 3 && spelled[0] == 'f') {
    int number = 0;
    for (std::size_t i = 1; i < spelled.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(spelled[i]))) return std::nullopt;
      number = number * 10 + (spelled[i] - '0');
    }
    // The first digit may not be 0, so each function key has one number: "f12" gives 12 and "F12",
    // while "f05" and "f25" fall through to nothing.
    if (spelled[1] != '0' && number >= 1 && number <= 24) return "F" + std::to_string(number);
  }
  return std::nullopt;
}

// Sets the modifier `token` names in `accelerator`; false when it names none.
bool apply_modifier(std::string_view token, Accelerator& accelerator) {
  // Setting a flag twice changes nothing, so "Ctrl+Control+K" parses the same as "Ctrl+K".
  std::string spelled = to_ascii_lower(token);
  if (spelled == "ctrl" || spelled == "control" || spelled == "cmdorctrl" ||
      spelled == "commandorcontrol") {
    accelerator.ctrl = true;
  } else if (spelled == "shift") {
    accelerator.shift = true;
  } else if (spelled == "alt" || spelled == "option") {
    accelerator.alt = true;
  } else if (spelled == "super" || spelled == "meta" || spelled == "cmd" || spelled == "command") {
    accelerator.super = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// The fixed order makes equal accelerators give equal text: "shift+ctrl+k" comes back as
// "Ctrl+Shift+K".
std::string Accelerator::text() const {
  std::string out;
  if (ctrl) out += "Ctrl+";
  if (shift) out += "Shift+";
  if (alt) out += "Alt+";
  if (super) out += "Super+";
  return out + key;
}

Result<Accelerator> parse_accelerator(std::string_view text) {
  if (text.empty()) return make_error("an accelerator cannot be empty");
  // Split at '+'; a "+" right after a separator (or alone) is the key "+" written plainly,
  // which reads ambiguously, so it must be spelled "Plus".
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  while (true) {
    std::size_t plus = text.find('+', start);
    tokens.push_back(text.substr(start, plus == std::string_view::npos ? plus : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  Accelerator accelerator;
  // The last token is left out, being the key. "Ctrl++" splits into "Ctrl", "" and "", so its
  // empty second token is reported here; "Ctrl+" has its empty token last and fails further down.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].empty()) {
      return make_error("accelerator \"" + std::string(text) +
                        "\" has an empty part; write the key + as Plus");
    }
    if (!apply_modifier(tokens[i], accelerator)) {
      return make_error("accelerator \"" + std::string(text) + "\": \"" + std::string(tokens[i]) +
                        "\" is not a modifier (Ctrl, Shift, Alt, Super, " + "CmdOrCtrl)");
    }
  }
  std::string_view key = tokens.back();
  if (key.empty()) {
    return make_error("accelerator \"" + std::string(text) +
                      "\" has no key after its modifiers; write the key + as Plus");
  }
  auto name = key_name(key);
  if (!name) {
    // Only picks the better message: "Ctrl+Shift" ends in a modifier, "Ctrl+Foo" in an unknown
    // word. The flags go to a throwaway object.
    Accelerator ignored;
    if (apply_modifier(key, ignored)) {
      return make_error("accelerator \"" + std::string(text) + "\" ends with the modifier \"" +
                        std::string(key) + "\"; it needs a key");
    }
    return make_error("accelerator \"" + std::string(text) + "\": \"" + std::string(key) +
                      "\" is not a key");
  }
  accelerator.key = std::move(*name);
  return accelerator;
}

}  // namespace quillora::shell::menu
