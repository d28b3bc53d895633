// UTF-8 checking and repair, for addresses that arrive as arbitrary bytes.
//
// Repair follows the decoder browsers use: each maximal ill-formed subsequence becomes one
// U+FFFD REPLACEMENT CHARACTER, so a byte string turns into the same address here as in a
// web page.
#pragma once

#include <string>
#include <string_view>

namespace quillora::url {

bool is_valid_utf8(std::string_view bytes);

// `bytes` with every ill-formed subsequence replaced by U+FFFD (as UTF-8: EF BF BD).
std::string replace_invalid_utf8(std::string_view bytes);

}  // namespace quillora::url
