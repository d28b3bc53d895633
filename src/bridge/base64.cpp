/*
 * Converts between bytes and padded base64 text, three bytes to four digits. Both directions work
 * out the final size first and then write through a pointer, so nothing grows inside the loops.
 * They share one alphabet: writing indexes it directly, and reading uses a reverse table built
 * from it at compile time.
 */
#include "bridge/base64.h"

#include <array>

namespace quillora::bridge {
namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Has its top two bits set, which no digit value (0 to 63) has. The combined test in from_base64()
// depends on this.
constexpr std::uint8_t kNotADigit = 0xFF;

constexpr std::array<std::uint8_t, 256> make_values() {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotADigit);
  for (std::uint8_t d = 0; d < 64; ++d) values[static_cast<unsigned char>(kDigits[d])] = d;
  return values;
}
constexpr std::array<std::uint8_t, 256> kValues = make_values();

// Printable characters are shown as they are, others in hex: a line feed appears as \x0a. The
// position counts from zero.
std::string bad_character(std::string_view text, std::size_t at) {
  const auto c = static_cast<unsigned char>(text[at]);
  std::string shown = c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c))
                                            : "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) +
                                                  "0123456789abcdef"[c & 15];
  return "invalid value: character `" + shown + "` at " + std::to_string(at) +
         ", expected a base64 digit";
}

}  // namespace

std::string to_base64(const Bytes& bytes) {
  std::string text;
  append_base64(text, bytes);
  return text;
}

void append_base64(std::string& text, const Bytes& bytes) {
  const std::size_t start = text.size();
  // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters. The pointer is taken
  // after the resize, which may move the text.
  text.resize(start + (bytes.size() + 2) / 3 * 4);
  char* out = text.data() + start;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The bytes 77, 97, 110 form 0x4D616E, which splits into 19, 22, 5, 46 and is written "TWFu".
    const std::uint32_t group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    *out++ = kDigits[group >> 18];
    *out++ = kDigits[(group >> 12) & 63];
    *out++ = kDigits[(group >> 6) & 63];
    *out++ = kDigits[group & 63];
  }
  // One byte left over gives two digits and "==", two give three digits and "=". The absent bits
  // are zero: 77 alone becomes "TQ==".
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    const std::uint32_t group = bytes[i] << 16 | (rest == 2 ? bytes[i + 1] << 8 : 0);
    *out++ = kDigits[group >> 18];
    *out++ = kDigits[(group >> 12) & 63];
    *out++ = rest == 2 ? kDigits[(group >> 6) & 63] : '=';
    *out++ = '=';
  }
}

Result<Bytes> from_base64(std::string_view text) {
  if (text.size() % 4 != 0) {
    return make_error("invalid length " + std::to_string(text.size()) +
                      ", expected base64 text (a multiple of 4 characters)");
  }
  std::size_t padding = 0;
  // Looking two back is within bounds, since text that is not empty has at least four characters
  // here. Any other "=" is treated as a digit and refused, because the table has no value for it.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  const std::size_t digits = text.size() - padding;
  Bytes bytes(text.size() / 4 * 3 - padding);
  std::uint8_t* out = bytes.data();
  std::size_t i = 0;
  // Whole groups of four digits; the check of all four is one test on their OR.
  for (; i + 4 <= digits; i += 4) {
    const std::uint8_t a = kValues[static_cast<unsigned char>(text[i])];
    const std::uint8_t b = kValues[static_cast<unsigned char>(text[i + 1])];
    const std::uint8_t c = kValues[static_cast<unsigned char>(text[i + 2])];
    const std::uint8_t d = kValues[static_cast<unsigned char>(text[i + 3])];
    if ((a | b | c | d) & 0xC0) {
      // Needs no end condition: the test above has shown that one of these four characters is not
      // a digit.
      for (std::size_t at = i;; ++at) {
        if (kValues[static_cast<unsigned char>(text[at])] == kNotADigit) {
          return make_error(bad_character(text, at));
        }
      }
    }
    const std::uint32_t group = a << 18 | b << 12 | c << 6 | d;
    *out++ = static_cast<std::uint8_t>(group >> 16);
    *out++ = static_cast<std::uint8_t>(group >> 8);
    *out++ = static_cast<std::uint8_t>(group);
  }
  if (padding > 0) {
    // The last group: two or three digits, then its padding.
    std::uint32_t group = 0;
    // For "TQ==" the digits 19 and 16 go to shifts 18 and 12, which puts 77 in the top byte.
    for (std::size_t k = 0; k < 4 - padding; ++k) {
      const std::uint8_t value = kValues[static_cast<unsigned char>(text[i + k])];
      if (value == kNotADigit) return make_error(bad_character(text, i + k));
      group |= static_cast<std::uint32_t>(value) << (18 - 6 * k);
    }
    *out++ = static_cast<std::uint8_t>(group >> 16);
    if (padding == 1) *out++ = static_cast<std::uint8_t>(group >> 8);
  }
  return bytes;
}

}  // namespace quillora::bridge
