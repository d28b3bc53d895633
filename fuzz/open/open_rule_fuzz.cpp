// Arbitrary bytes as an open request's target and program name. Nothing may crash, leak or
// read out of bounds, and the answers must keep the promises the open operation relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "open/external_open_rule.h"
#include "open/open_program.h"
#include "open/unicode_text.h"
#include "platform/windows_quoting.h"

namespace {

using quillora::open::ExternalOpenRule;

const ExternalOpenRule& rule() {
  static const ExternalOpenRule compiled = [] {
    auto made = ExternalOpenRule::compile();
    if (!made) std::abort();
    return std::move(*made);
  }();
  return compiled;
}

bool has_prefix(std::string_view text) {
  for (std::string_view prefix : {"http://", "https://", "mailto:", "tel:"}) {
    if (text.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Accepted targets always start with one of the four prefixes.
  if (rule().matches(text) && !has_prefix(text)) std::abort();

  // A name is found exactly when its lower-cased form is; lower-casing settles at once.
  const std::string lower = quillora::open::to_lower_full(text);
  if (quillora::open::find_open_program(text) != quillora::open::find_open_program(lower)) {
    std::abort();
  }
  if (quillora::open::to_lower_full(lower) != lower) std::abort();

  // Quoting only adds characters around and before the argument's own.
  const std::string quoted = quillora::platform::quote_windows_argument(text);
  if (quoted.size() < size + 2 || quoted.front() != '"' || quoted.back() != '"') std::abort();
  return 0;
}
