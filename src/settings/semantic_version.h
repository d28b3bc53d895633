// SemanticVersion: a version number as Semantic Versioning 2.0.0 defines it.
//
// MAJOR.MINOR.PATCH, each an unsigned 64-bit number without leading zeros, optionally followed
// by "-" and dot-separated pre-release identifiers and by "+" and dot-separated build
// identifiers. Identifiers are non-empty and made of [0-9A-Za-z-]; a numeric pre-release
// identifier has no leading zeros. parse() accepts exactly that grammar, and to_string()
// gives back the text it was parsed from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace quillora::settings {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;
  std::vector<std::string> build;

  static Result<SemanticVersion> parse(std::string_view text);
  std::string to_string() const;

  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

}  // namespace quillora::settings
