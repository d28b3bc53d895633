// ExternalOpenRule: which targets the open operation hands to the system.
//
// A target is accepted when it begins with "http://", "https://", "mailto:" or "tel:"
// (case-sensitive), that prefix is followed by a word character in the Unicode sense
// (letters, marks, decimal digits, connector punctuation, the two join controls), and after
// that at least one more character follows that is not a line feed. Nothing after that is
// examined. The rule is fixed: nothing configures it.
//
// Compiled once at start-up and then only read; matches() may be called from any number of
// threads at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quillora::open {

class ExternalOpenRule {
 public:
  // Applied as a search from the start of the target, with "." excluding only the line feed.
  static constexpr std::string_view kPattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

  // Fails only when ICU cannot compile the pattern (its data missing, for instance).
  static Result<ExternalOpenRule> compile();

  ExternalOpenRule(ExternalOpenRule&&) noexcept;
  ExternalOpenRule& operator=(ExternalOpenRule&&) noexcept;
  ~ExternalOpenRule();

  bool matches(std::string_view target) const;

 private:
  struct Compiled;
  explicit ExternalOpenRule(std::unique_ptr<const Compiled> compiled);
  std::unique_ptr<const Compiled> compiled_;
};

// The answer to a target the rule refuses, with the pattern it failed.
std::string validation_error_text();

}  // namespace quillora::open
