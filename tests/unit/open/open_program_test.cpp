#include "open/open_program.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace quillora::open {
namespace {

using namespace std::string_view_literals;

struct ProgramCase {
  std::string_view sent;
  std::optional<std::string_view> started;
};

TEST(OpenProgram, NamesAfterFullLowerCasing) {
  const ProgramCase cases[] = {
      {"open", "open"},
      {"start", "start"},
      {"xdg-open", "xdg-open"},
      {"gio", "gio"},
      {"gnome-open", "gnome-open"},
      {"kde-open", "kde-open"},
      {"wslview", "wslview"},
      {"firefox", "firefox"},
      {"chrome", "google-chrome"},
      {"google chrome", "google-chrome"},
      {"chromium", "chromium"},
      {"safari", "safari"},
      // Any letter case.
      {"Firefox", "firefox"},
      {"FIREFOX", "firefox"},
      {"Google Chrome", "google-chrome"},
      {"CHROME", "google-chrome"},
      {"XDG-Open", "xdg-open"},
      {"Safari", "safari"},
      // Full Unicode lower-casing: the Kelvin sign lower-cases to "k".
      {"\u212Ade-open", "kde-open"},
      // Only the left-hand column is accepted.
      {"google-chrome", std::nullopt},
      {"googlechrome", std::nullopt},
      {"google  chrome", std::nullopt},
      {" firefox", std::nullopt},
      {"firefox ", std::nullopt},
      {"firefox.exe", std::nullopt},
      {"msedge", std::nullopt},
      {"", std::nullopt},
      // Lower-casing is not case folding, and no language's special rules apply: long s
      // stays long s, dotted capital I becomes "i" with a combining dot, full-width letters
      // stay full-width.
      {"\u017Fafari", std::nullopt},
      {"G\u0130O", std::nullopt},
      {"\uFF26\uFF29\uFF32\uFF25\uFF26\uFF2F\uFF38", std::nullopt},
      {"firefox\0"sv, std::nullopt},
  };
  for (const ProgramCase& c : cases) {
    EXPECT_EQ(find_open_program(c.sent), c.started) << "name: \"" << c.sent << "\"";
  }
}

}  // namespace
}  // namespace quillora::open
