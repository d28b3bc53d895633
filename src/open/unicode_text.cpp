/*
 * Converts text between UTF-8 and UTF-16 through ICU, and lower-cases UTF-8 by way of UTF-16. Each
 * function wraps its ICU call in a lambda, and convert_twice runs it once to measure and once to
 * fill. Empty input and a failure both give an empty result, so a failed first step in
 * to_lower_full passes through the later ones as empty text.
 */
#include "open/unicode_text.h"

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <cstddef>
#include <cstdint>
#include <limits>

namespace quillora::open {
namespace {

constexpr std::size_t kMaxLength = std::numeric_limits<int32_t>::max();

// ICU's conversions are asked twice: once with no room, which reports the length needed as
// an overflow, and once with exactly that room.
template <typename Out, typename Convert>
Out convert_twice(Convert convert) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  convert(nullptr, 0, &length, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
  Out out(static_cast<std::size_t>(length), typename Out::value_type{});
  // ICU functions return at once when the status already holds a failure, so the overflow from
  // measuring must be cleared.
  status = U_ZERO_ERROR;
  convert(out.data(), length, nullptr, &status);
  // Exactly `length` units leave no room for a terminator; ICU reports that as a warning, which
  // U_FAILURE does not count.
  if (U_FAILURE(status)) return {};
  return out;
}

}  // namespace

std::u16string utf8_to_utf16(std::string_view text) {
  // Keeps the cast to int32_t from wrapping.
  if (text.size() > kMaxLength) return {};
  const auto size = static_cast<int32_t>(text.size());
  return convert_twice<std::u16string>(
      [&](char16_t* dest, int32_t capacity, int32_t* length, UErrorCode* status) {
        u_strFromUTF8(dest, capacity, length, text.data(), size, status);
      });
}

std::string utf16_to_utf8(std::u16string_view text) {
  if (text.size() > kMaxLength) return {};
  const auto size = static_cast<int32_t>(text.size());
  return convert_twice<std::string>(
      [&](char* dest, int32_t capacity, int32_t* length, UErrorCode* status) {
        u_strToUTF8(dest, capacity, length, text.data(), size, status);
      });
}

std::string to_lower_full(std::string_view text) {
  const std::u16string source = utf8_to_utf16(text);
  const auto size = static_cast<int32_t>(source.size());
  // "" names the root locale: no Turkish or Lithuanian special cases.
  const std::u16string lower = convert_twice<std::u16string>(
      [&](char16_t* dest, int32_t capacity, int32_t* length, UErrorCode* status) {
        // This call returns the length instead of storing it, and the filling pass gives a null
        // `length`.
        const int32_t needed = u_strToLower(dest, capacity, source.data(), size, "", status);
        if (length != nullptr) *length = needed;
      });
  return utf16_to_utf8(lower);
}

}  // namespace quillora::open
