#include "policy/label_pattern.h"

#include <optional>
#include <utility>

namespace quillora::policy {
namespace {

// A byte that is not part of a well-formed UTF-8 sequence stands for itself, mapped above the
// Unicode range so that it can never equal a real character, only the same stray byte.
constexpr char32_t kStrayByteBase = 0x110000;

// Decodes the character at `text[at]`; returns it and its length in bytes.
std::pair<char32_t, std::size_t> decode(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const auto stray = std::pair<char32_t, std::size_t>{kStrayByteBase + lead, 1};
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return stray;
  }
  if (at + length > text.size()) return stray;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(at + i);
    if ((next & 0xC0) != 0x80) return stray;
    value = (value << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return stray;
  return {value, length};
}

bool opens_class(std::string_view text, std::size_t at) {
  return at < text.size() && (text[at] == ':' || text[at] == '.' || text[at] == '=');
}

}  // namespace

Result<LabelPattern> LabelPattern::compile(std::string_view pattern) {
  LabelPattern out;
  out.text_ = std::string(pattern);
  const auto fail = [&](std::string_view why) {
    return make_error("label pattern \"" + out.text_ + "\": " + std::string(why));
  };

  std::size_t at = 0;
  const auto next = [&] {
    const auto [c, length] = decode(pattern, at);
    at += length;
    return c;
  };

  while (at < pattern.size()) {
    const char32_t c = next();
    Token token;
    if (c == '*') {
      // A run of stars matches what one star matches.
      if (!out.tokens_.empty() && out.tokens_.back().kind == Token::Kind::kStar) continue;
      token.kind = Token::Kind::kStar;
    } else if (c == '?') {
      token.kind = Token::Kind::kAny;
    } else if (c == '\\') {
      if (at == pattern.size()) return fail("ends with a lone backslash");
      token.literal = next();
    } else if (c != '[') {
      token.literal = c;
    } else {
      token.kind = Token::Kind::kSet;
      token.ranges_begin = out.ranges_.size();
      if (at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^')) {
        token.negated = true;
        ++at;
      }
      bool first = true;
      // Reads one member character, undoing a backslash escape.
      const auto member = [&]() -> std::optional<char32_t> {
        char32_t m = next();
        if (m == '\\') {
          if (at == pattern.size()) return std::nullopt;
          m = next();
        }
        return m;
      };
      for (;;) {
        if (at == pattern.size()) return fail("unterminated bracket expression");
        if (pattern[at] == ']' && !first) {
          ++at;
          break;
        }
        if (pattern[at] == '[' && opens_class(pattern, at + 1)) {
          return fail("character classes and collating elements are not supported");
        }
        const std::optional<char32_t> low = member();
        if (!low) return fail("unterminated bracket expression");
        first = false;
        char32_t high = *low;
        // '-' between two members makes a range; before the closing ']' it is a member.
        if (at + 1 < pattern.size() && pattern[at] == '-' && pattern[at + 1] != ']') {
          ++at;
          if (pattern[at] == '[' && opens_class(pattern, at + 1)) {
            return fail("character classes and collating elements are not supported");
          }
          const std::optional<char32_t> end = member();
          if (!end) return fail("unterminated bracket expression");
          if (*end < *low) return fail("reversed range in bracket expression");
          high = *end;
        }
        out.ranges_.push_back({*low, high});
      }
      token.ranges_end = out.ranges_.size();
    }
    out.tokens_.push_back(token);
  }
  return out;
}

bool LabelPattern::token_matches(const Token& token, char32_t c) const {
  switch (token.kind) {
    case Token::Kind::kLiteral:
      return token.literal == c;
    case Token::Kind::kAny:
      return true;
    case Token::Kind::kSet: {
      bool in_set = false;
      for (std::size_t i = token.ranges_begin; i < token.ranges_end && !in_set; ++i) {
        in_set = ranges_[i].first <= c && c <= ranges_[i].last;
      }
      return in_set != token.negated;
    }
    case Token::Kind::kStar:
      break;
  }
  return false;
}

// Classic wildcard matching with one backtrack point: every token except a star consumes
// exactly one character, so on a mismatch only the most recent star needs to take one more
// character. Runs in O(pattern x label) at worst and allocates nothing.
bool LabelPattern::matches(std::string_view label) const {
  std::size_t token = 0;
  std::size_t at = 0;
  std::optional<std::size_t> star_token;  // token after the last star seen
  std::size_t star_at = 0;                // where that star's match currently ends
  while (at < label.size()) {
    if (token < tokens_.size()) {
      if (tokens_[token].kind == Token::Kind::kStar) {
        star_token = ++token;
        star_at = at;
        continue;
      }
      const auto [c, length] = decode(label, at);
      if (token_matches(tokens_[token], c)) {
        ++token;
        at += length;
        continue;
      }
    }
    if (!star_token) return false;
    star_at += decode(label, star_at).second;
    token = *star_token;
    at = star_at;
  }
  while (token < tokens_.size() && tokens_[token].kind == Token::Kind::kStar) ++token;
  return token == tokens_.size();
}

}  // namespace quillora::policy
