#include "url/percent_encoding.h"

#include <array>

#include "url/code_points.h"

namespace quillora::url {
namespace {

constexpr bool is_one_of(unsigned char byte, std::string_view bytes) {
  return bytes.find(static_cast<char>(byte)) != std::string_view::npos;
}

// The ASCII members of each set; every set also holds the C0 controls and all bytes above 0x7E.
constexpr bool ascii_in_set(unsigned char byte, EncodeSet set) {
  switch (set) {
    case EncodeSet::kC0Control:
      return false;
    case EncodeSet::kFragment:
      return is_one_of(byte, " \"<>`");
    case EncodeSet::kQuery:
      return is_one_of(byte, " \"#<>");
    case EncodeSet::kSpecialQuery:
      return ascii_in_set(byte, EncodeSet::kQuery) || byte == '\'';
    case EncodeSet::kPath:
      return ascii_in_set(byte, EncodeSet::kQuery) || is_one_of(byte, "?`{}");
    case EncodeSet::kUserinfo:
      return ascii_in_set(byte, EncodeSet::kPath) || is_one_of(byte, "/:;=@[\\]^|");
    case EncodeSet::kComponent:
      return ascii_in_set(byte, EncodeSet::kUserinfo) || is_one_of(byte, "$%&+,");
    case EncodeSet::kFormUrlencoded:
      return ascii_in_set(byte, EncodeSet::kComponent) || is_one_of(byte, "!'()~");
  }
  return true;
}

constexpr int kSetCount = static_cast<int>(EncodeSet::kFormUrlencoded) + 1;

// Bit n of kEncodeTable[byte] tells whether the byte is in EncodeSet n: one load per byte on
// the parser's hot paths.
constexpr std::array<std::uint8_t, 256> make_encode_table() {
  std::array<std::uint8_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    for (int set = 0; set < kSetCount; ++set) {
      const auto b = static_cast<unsigned char>(byte);
      if (is_c0_control(byte) || byte > 0x7E || ascii_in_set(b, static_cast<EncodeSet>(set)))
        table[byte] |= static_cast<std::uint8_t>(1u << set);
    }
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kEncodeTable = make_encode_table();

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
  return (kEncodeTable[byte] >> static_cast<int>(set)) & 1u;
}

// URL Standard 1.3 Percent-encoded bytes: percent-encode after encoding (UTF-8).
std::string percent_encode(std::string_view input, EncodeSet set) {
  std::string out;
  out.reserve(input.size());
  for (char c : input) append_percent_encoded(out, static_cast<unsigned char>(c), set);
  return out;
}

// URL Standard 1.3 Percent-encoded bytes: percent-decode.
std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
        is_ascii_hex_digit(input[i + 2])) {
      out += static_cast<char>(hex_digit_value(input[i + 1]) * 16 + hex_digit_value(input[i + 2]));
      i += 2;
    } else {
      out += input[i];
    }
  }
  return out;
}

}  // namespace quillora::url
