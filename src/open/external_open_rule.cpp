#include "open/external_open_rule.h"

#include <unicode/parseerr.h>
#include <unicode/uregex.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <limits>

#include "open/unicode_text.h"

namespace quillora::open {
namespace {

struct RegexCloser {
  void operator()(URegularExpression* regex) const { uregex_close(regex); }
};
using RegexHandle = std::unique_ptr<URegularExpression, RegexCloser>;

}  // namespace

// ICU's compiled expression also carries match state, so it is never matched directly: each
// match works on a clone, which ICU documents as the way to share one pattern among threads.
struct ExternalOpenRule::Compiled {
  RegexHandle regex;
};

Result<ExternalOpenRule> ExternalOpenRule::compile() {
  const std::u16string pattern = utf8_to_utf16(kPattern);
  UParseError where{};
  UErrorCode status = U_ZERO_ERROR;
  // UREGEX_UNIX_LINES: "." then excludes only the line feed, not every line terminator.
  RegexHandle regex(uregex_open(pattern.data(), static_cast<int32_t>(pattern.size()),
                                UREGEX_UNIX_LINES, &where, &status));
  if (U_FAILURE(status)) {
    return make_error(std::string("cannot compile the external-open rule: ") + u_errorName(status));
  }
  return ExternalOpenRule(std::make_unique<const Compiled>(Compiled{std::move(regex)}));
}

ExternalOpenRule::ExternalOpenRule(std::unique_ptr<const Compiled> compiled)
    : compiled_(std::move(compiled)) {}
ExternalOpenRule::ExternalOpenRule(ExternalOpenRule&&) noexcept = default;
ExternalOpenRule& ExternalOpenRule::operator=(ExternalOpenRule&&) noexcept = default;
ExternalOpenRule::~ExternalOpenRule() = default;

bool ExternalOpenRule::matches(std::string_view target) const {
  const std::u16string text = utf8_to_utf16(target);
  if (text.empty()) return false;  // also what a failed conversion gives
  UErrorCode status = U_ZERO_ERROR;
  RegexHandle matcher(uregex_clone(compiled_->regex.get(), &status));
  if (U_FAILURE(status)) return false;
  uregex_setText(matcher.get(), text.data(), static_cast<int32_t>(text.size()), &status);
  // A search from the start; the pattern's "^" ties it there.
  const UBool found = uregex_find(matcher.get(), 0, &status);
  return U_SUCCESS(status) && found;
}

std::string validation_error_text() {
  return std::string(
             "Scoped command argument at position 0 was found, but failed regex "
             "validation ") +
         std::string(ExternalOpenRule::kPattern);
}

}  // namespace quillora::open
