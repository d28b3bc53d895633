// Walking JSON text without reading it: where a string literal ends.
//
// Checks that run over a page's JSON text before the reader does (the nesting limit, the search
// for long byte arrays) must not mistake brackets inside strings for structure. They skip each
// string with this. Pure function, no allocation, safe on any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillora::bridge {

// The position just after the closing quote of the string literal that opens at text[open],
// or npos when the text ends inside the string. A quote after an odd number of backslashes is
// part of the string. Nothing else about the string is checked: the JSON reader does that.
// REQUIRES: text[open] == '"'.
std::size_t json_string_end(std::string_view text, std::size_t open);

}  // namespace quillora::bridge
