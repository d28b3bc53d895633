#include "bridge/json_text.h"

#include <nlohmann/json.hpp>

#include "bridge/json_scan.h"
#include "url/utf8.h"

namespace quillora::bridge {
namespace {

// Finds nesting deeper than the limit before the reader builds anything. Brackets inside
// strings do not count; a malformed text may be misjudged here, but the reader rejects it.
bool nesting_within_limit(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case '"':
        i = json_string_end(text, i);
        if (i == std::string_view::npos) return true;
        --i;  // the loop steps past the closing quote
        break;
      case '[':
      case '{':
        if (++depth > max_depth) return false;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

// nlohmann prefixes its messages with "[json.exception.parse_error.101] "; the page only needs
// the description.
std::string reader_message(const nlohmann::json::exception& error) {
  std::string_view message = error.what();
  if (message.starts_with("[json.exception.")) {
    const auto end = message.find("] ");
    if (end != std::string_view::npos) message.remove_prefix(end + 2);
  }
  return std::string(message);
}

}  // namespace

bool json_nesting_within_limit(std::string_view text, std::size_t enclosing_levels) {
  return nesting_within_limit(text, kMaxJsonDepth + enclosing_levels);
}

Result<nlohmann::json> parse_json(std::string_view text, std::size_t enclosing_levels) {
  if (!json_nesting_within_limit(text, enclosing_levels)) {
    return make_error("JSON nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  }
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& error) {
    return make_error(reader_message(error));
  }
}

std::string to_json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string script_safe(std::string_view json_text) {
  std::string out;
  out.reserve(json_text.size() + 16);
  for (std::size_t i = 0; i < json_text.size(); ++i) {
    const char c = json_text[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '\xE2' && i + 2 < json_text.size() && json_text[i + 1] == '\x80' &&
               (json_text[i + 2] == '\xA8' || json_text[i + 2] == '\xA9')) {
      out += json_text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string script_string(std::string_view text) {
  return script_safe(to_json_text(nlohmann::json(url::replace_invalid_utf8(text))));
}

}  // namespace quillora::bridge
