// JSON reading and writing for the bridge, in the forms the page side can rely on.
//
// Page input is read with a nesting limit, so that a hostile payload cannot exhaust the stack
// of code that later walks the value. Text that goes into an evaluated script is written so
// that no value can end the surrounding literal early. Pure functions, safe on any thread.
#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quillora::bridge {

// Deepest array/object nesting accepted from a page.
inline constexpr std::size_t kMaxJsonDepth = 128;

// Parses `text`; fails with the reader's own message, without its internal error number.
// `enclosing_levels` is how many levels of the text wrap the page's value (1 for a posted
// message, whose object carries the arguments as one member): the limit applies to the page's
// value on its own.
Result<nlohmann::json> parse_json(std::string_view text, std::size_t enclosing_levels = 0);

// Whether `text` nests no deeper than parse_json(text, enclosing_levels) accepts.
bool json_nesting_within_limit(std::string_view text, std::size_t enclosing_levels);

// `value` as compact JSON text. Strings holding invalid UTF-8 (only native code can make such
// strings) have the bad bytes replaced by U+FFFD.
std::string to_json_text(const nlohmann::json& value);

// `json_text` made safe to place as a literal inside a script: "<", U+2028 and U+2029 are
// written as \u escapes. REQUIRES: `json_text` is valid JSON text, so that those characters can
// only occur inside strings.
std::string script_safe(std::string_view json_text);

// `text` (UTF-8, repaired if needed) as a script-safe JSON string literal.
std::string script_string(std::string_view text);

}  // namespace quillora::bridge
