// OpenProgram: the programs a page may name in the open operation's `with` argument.
#pragma once

#include <optional>
#include <string_view>

namespace quillora::open {

// The program to start for `name`, compared after full Unicode lower-casing ("Firefox" and
// "FIREFOX" both give "firefox"; "Chrome" gives "google-chrome"). Nothing when the table has
// no such name.
std::optional<std::string_view> find_open_program(std::string_view name);

}  // namespace quillora::open
