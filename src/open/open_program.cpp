/*
 * Looks up a page's program name in a fixed table and gives the program to start, which can differ
 * from the name.
 */
#include "open/open_program.h"

#include <array>
#include <string>

#include "open/unicode_text.h"

namespace quillora::open {
namespace {

struct OpenProgram {
  std::string_view name;     // as accepted, in lower case
  std::string_view program;  // what is started
};

// Names here must be in lower case: the lookup folds only its input, so an entry with a capital
// would never match.
constexpr std::array kOpenPrograms{
    OpenProgram{"open", "open"},
    OpenProgram{"start", "start"},
    OpenProgram{"xdg-open", "xdg-open"},
    OpenProgram{"gio", "gio"},
    OpenProgram{"gnome-open", "gnome-open"},
    OpenProgram{"kde-open", "kde-open"},
    OpenProgram{"wslview", "wslview"},
    OpenProgram{"firefox", "firefox"},
    OpenProgram{"chrome", "google-chrome"},
    OpenProgram{"google chrome", "google-chrome"},
    OpenProgram{"chromium", "chromium"},
    OpenProgram{"safari", "safari"},
};

}  // namespace

std::optional<std::string_view> find_open_program(std::string_view name) {
  const std::string lower = to_lower_full(name);
  for (const OpenProgram& entry : kOpenPrograms) {
    // The result points at a string literal, so it stays valid after both name and lower are gone.
    if (entry.name == lower) return entry.program;
  }
  return std::nullopt;
}

}  // namespace quillora::open
