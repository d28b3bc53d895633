// Conversions between the program's UTF-8 text and the UTF-16 that ICU works on, and full
// Unicode lower-casing.
//
// Text that cannot be converted (ill-formed UTF-8 or UTF-16, which JSON strings never are;
// text beyond ICU's 2^31 length limit; no memory) gives an empty result. Every caller treats
// empty text as matching nothing, so such a failure refuses rather than admits.
#pragma once

#include <string>
#include <string_view>

namespace quillora::open {

std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);

// Full lower-casing with the root locale's rules: one character may become several
// ("İ" gives "i" followed by U+0307 COMBINING DOT ABOVE), and no language's special
// rules apply.
std::string to_lower_full(std::string_view text);

}  // namespace quillora::open
