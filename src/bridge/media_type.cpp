/*
 * Reduces a header value to its lower-case essence: it trims the ends, splits at the first slash,
 * cuts the rest at the first semicolon and checks both halves as tokens. The helpers pass views
 * into the caller's text, so only the result is built as new strings.
 */
#include "bridge/media_type.h"

#include "common/ascii.h"

namespace quillora::bridge {
namespace {

bool is_http_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_token_char(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
      return true;
    default:
      return false;
  }
}

bool is_token(std::string_view text) {
  // The loop alone would accept empty text; this test is what refuses "/html" and "text/".
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_token_char(c)) return false;
  }
  return true;
}

std::string_view trim_leading_whitespace(std::string_view text) {
  while (!text.empty() && is_http_whitespace(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view trim_trailing_whitespace(std::string_view text) {
  while (!text.empty() && is_http_whitespace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string> media_type_essence(std::string_view value) {
  value = trim_trailing_whitespace(trim_leading_whitespace(value));
  const auto slash = value.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view type = value.substr(0, slash);
  std::string_view subtype = value.substr(slash + 1);
  // Only trailing white space may follow the subtype: "text/ plain" is not a media type.
  subtype = trim_trailing_whitespace(subtype.substr(0, subtype.find(';')));
  // For " Text/HTML ; charset=utf-8" the halves are "Text" and "HTML", giving "text/html". In
  // "a/b/c" the subtype is "b/c", refused because a slash is no token character.
  if (!is_token(type) || !is_token(subtype)) return std::nullopt;
  return to_ascii_lower(type) + "/" + to_ascii_lower(subtype);
}

}  // namespace quillora::bridge
