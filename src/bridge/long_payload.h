// A posted message's long payload string, cut out of the text before the JSON reader sees it.
//
// The bootstrap sends raw bytes as one long string of base64 digits in "payload". The JSON
// reader takes every character of a string one by one, which for megabytes costs far more than
// decoding the digits; so the text the reader gets holds "" in its place, and the digits are
// taken from the text as they stand. Only digits and "=" are cut: such a string has no escapes,
// so its characters are its value. Pure function, safe on any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillora::bridge {

// Shorter payload strings are left to the reader: cutting them would save nothing.
inline constexpr std::size_t kMinCutPayload = 4096;

struct CutPayload {
  std::string text;          // the message with the payload string replaced by ""
  std::string_view payload;  // the payload string's characters, within the original text
};

// Whether the payload's characters are looked at before it is cut.
enum class CutCheck {
  kDigits,  // only base64 digits and "=" are cut
  kNone,    // any string: the caller checks the characters before it takes them as the value
};

// Cuts when the text is an object whose keys have no escapes, with one "payload" member whose
// value is a string of at least kMinCutPayload characters (base64 digits and "=" under
// CutCheck::kDigits). Nothing otherwise (it stops looking at a "payload" of any other value):
// the text is then read as it came. Whether the rest is well formed is left to the reader.
std::optional<CutPayload> cut_long_payload(std::string_view text,
                                           CutCheck check = CutCheck::kDigits);

// Whether `text` holds base64 digits and "=" alone: then its characters are its value as a JSON
// string.
bool all_base64_digits(std::string_view text);

}  // namespace quillora::bridge
