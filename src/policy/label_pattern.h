// LabelPattern: a shell-style wildcard over window and web-view labels.
//
// A pattern matches a whole label, case-sensitively, character by character (UTF-8 code
// points). `*` matches any run of characters, also an empty one; `?` matches any one
// character; a bracket expression `[...]` matches one character of a set of characters and
// ranges (`[a-z0-9_]`), or, when it opens with `!` or `^`, one character outside the set.
// A `]` right after the opening (or after the negation mark) is a member, as is a `-` first
// or last. A backslash makes the next character literal, inside brackets too. '/' and a
// leading '.' are ordinary characters.
//
// Patterns that could mean several things do not compile, rather than silently being read
// one way: an unterminated bracket expression, a reversed range (`[z-a]`), a character class
// or collating element (`[[:alpha:]]`, `[[.a.]]`, `[[=a=]]`, not supported), and a trailing
// lone backslash.
//
// A compiled pattern is immutable and may be shared between threads; matching allocates
// nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace quillora::policy {

class LabelPattern {
 public:
  static Result<LabelPattern> compile(std::string_view pattern);

  bool matches(std::string_view label) const;
  // The text the pattern was compiled from.
  const std::string& text() const { return text_; }

  friend bool operator==(const LabelPattern& a, const LabelPattern& b) {
    return a.text_ == b.text_;
  }

 private:
  struct Range {
    char32_t first;
    char32_t last;
  };
  struct Token {
    enum class Kind { kLiteral, kAny, kStar, kSet };
    Kind kind = Kind::kLiteral;
    char32_t literal = 0;          // kLiteral
    bool negated = false;          // kSet
    std::size_t ranges_begin = 0;  // kSet: ranges_[ranges_begin, ranges_end)
    std::size_t ranges_end = 0;
  };

  LabelPattern() = default;
  bool token_matches(const Token& token, char32_t c) const;

  std::string text_;
  std::vector<Token> tokens_;
  std::vector<Range> ranges_;
};

}  // namespace quillora::policy
