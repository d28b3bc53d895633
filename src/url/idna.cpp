// domain_to_ascii: the only place that talks to ICU.
#include <unicode/uidna.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "common/fatal.h"
#include "url/code_points.h"
#include "url/url.h"

namespace quillora::url {
namespace {

struct UidnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};
using UidnaPtr = std::unique_ptr<UIDNA, UidnaCloser>;

// UTS 46 processing as addresses use it: non-transitional (so "ß" stays "ß" and becomes
// punycode), joiners and bidirectional text checked. Hyphen placement is never checked.
// The STD3 character rules and the DNS length limits apply only to strict processing.
UidnaPtr open_uts46(bool be_strict) {
  uint32_t options = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                     UIDNA_NONTRANSITIONAL_TO_UNICODE;
  if (be_strict) options |= UIDNA_USE_STD3_RULES;
  UErrorCode status = U_ZERO_ERROR;
  UidnaPtr idna(uidna_openUTS46(options, &status));
  if (U_FAILURE(status) || !idna) {
    throw FatalError(std::string("cannot open ICU's UTS 46 processing: ") + u_errorName(status));
  }
  return idna;
}

// ICU instances are immutable once open and may be shared between threads.
const UIDNA& uts46(bool be_strict) {
  static const UidnaPtr lenient = open_uts46(false);
  static const UidnaPtr strict = open_uts46(true);
  return be_strict ? *strict : *lenient;
}

// ICU reports hyphen placement and DNS lengths whatever the options; those errors are ours to
// ignore.
constexpr uint32_t kHyphenErrors =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
constexpr uint32_t kLengthErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

uint32_t significant_errors(uint32_t errors, bool be_strict) {
  errors &= ~kHyphenErrors;
  if (!be_strict) errors &= ~kLengthErrors;
  return errors;
}

bool starts_with_xn(std::string_view label) {
  return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

// An ASCII domain with no punycode label maps to itself in lower case; this is every ordinary
// host name, so it skips ICU.
bool is_plain_ascii_domain(std::string_view domain) {
  std::size_t label_start = 0;
  for (std::size_t i = 0; i <= domain.size(); ++i) {
    if (i == domain.size() || domain[i] == '.') {
      if (starts_with_xn(domain.substr(label_start, i - label_start))) return false;
      label_start = i + 1;
    } else if (static_cast<unsigned char>(domain[i]) >= 0x80) {
      return false;
    }
  }
  return true;
}

// UTF-8 in, UTF-8 out, growing the output once if ICU asks for more room.
template <typename Convert>
std::optional<std::string> run_icu(std::string_view input, UIDNAInfo* info, Convert convert) {
  if (input.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 4))
    return std::nullopt;
  std::string out(input.size() + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    *info = UIDNA_INFO_INITIALIZER;
    const int32_t length = convert(input.data(), static_cast<int32_t>(input.size()), out.data(),
                                   static_cast<int32_t>(out.size()), info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.resize(static_cast<std::size_t>(length));
      continue;
    }
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::nullopt;
}

// ICU applies the Bidi Rule to every label once any label of the domain is right-to-left, so
// it refuses "1.ي" for its label "1". Browsers check each label on its own: a label without
// right-to-left characters is not held to the rule. When the Bidi Rule is all ICU objected
// to, ask it again about each (already ASCII) label alone.
bool each_label_passes_bidi_rule(const UIDNA& idna, std::string_view ascii_domain) {
  std::size_t label_start = 0;
  for (std::size_t i = 0; i <= ascii_domain.size(); ++i) {
    if (i != ascii_domain.size() && ascii_domain[i] != '.') continue;
    const std::string_view label = ascii_domain.substr(label_start, i - label_start);
    label_start = i + 1;
    if (label.empty()) continue;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const auto to_unicode = [&idna](const char* in, int32_t in_length, char* out, int32_t capacity,
                                    UIDNAInfo* details, UErrorCode* status) {
      return uidna_labelToUnicodeUTF8(&idna, in, in_length, out, capacity, details, status);
    };
    if (!run_icu(label, &info, to_unicode)) return false;
    if (info.errors & UIDNA_ERROR_BIDI) return false;
  }
  return true;
}

}  // namespace

// URL Standard 3.3 IDNA: domain to ASCII.
std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
  std::string result;
  if (!be_strict && is_plain_ascii_domain(domain)) {
    result.reserve(domain.size());
    for (char c : domain) result += ascii_lower(c);
  } else {
    const UIDNA& idna = uts46(be_strict);
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const auto to_ascii = [&idna](const char* in, int32_t in_length, char* out, int32_t capacity,
                                  UIDNAInfo* details, UErrorCode* status) {
      return uidna_nameToASCII_UTF8(&idna, in, in_length, out, capacity, details, status);
    };
    std::optional<std::string> ascii = run_icu(domain, &info, to_ascii);
    if (!ascii) return std::nullopt;
    const uint32_t errors = significant_errors(info.errors, be_strict);
    if (errors == UIDNA_ERROR_BIDI) {
      if (!each_label_passes_bidi_rule(idna, *ascii)) return std::nullopt;
    } else if (errors != 0) {
      return std::nullopt;
    }
    result = std::move(*ascii);
  }

  if (result.empty()) return std::nullopt;
  for (char c : result) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return result;
}

}  // namespace quillora::url
