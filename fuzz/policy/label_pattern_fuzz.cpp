// Label patterns on arbitrary bytes. The input is a pattern, a NUL byte and a label (the label
// may hold further NULs). Compiling never crashes; a compiled pattern keeps its text, matches
// without crashing or running away, and for plain ASCII agrees with fnmatch(3) with flags 0,
// the behaviour the matcher is built to share.
#include <fnmatch.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "policy/label_pattern.h"

namespace {

bool plain_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c > 0 && static_cast<unsigned char>(c) < 0x80; });
}

bool has_special(std::string_view pattern) {
  return pattern.find_first_of("*?[\\") != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string pattern_text(input.substr(0, split));
  const std::string label(split == std::string_view::npos ? std::string_view()
                                                          : input.substr(split + 1));

  const auto pattern = quillora::policy::LabelPattern::compile(pattern_text);
  if (!pattern) {
    // A refusal names the pattern it refused.
    if (pattern.error().find(pattern_text) == std::string::npos) std::abort();
    return 0;
  }
  if (pattern->text() != pattern_text) std::abort();

  const bool matched = pattern->matches(label);
  if (!has_special(pattern_text) && matched != (pattern_text == label)) std::abort();
  if (plain_ascii(pattern_text) && plain_ascii(label) && pattern_text.size() <= 64 &&
      label.size() <= 64) {
    const bool expected = fnmatch(pattern_text.c_str(), label.c_str(), 0) == 0;
    if (matched != expected) std::abort();
  }
  // A star before and after never loses a match.
  if (matched) {
    const auto wider = quillora::policy::LabelPattern::compile("*" + pattern_text + "*");
    if (wider && !wider->matches(label)) std::abort();
  }
  return 0;
}
