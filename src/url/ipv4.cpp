#include <array>
#include <cstddef>

#include "url/code_points.h"
#include "url/ip_address.h"

namespace quillora::url {
namespace {

// Any part above this already makes the address invalid; capping there keeps the arithmetic
// free of overflow however many digits a part has.
constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;

// Splits on every "." (empty items included), at most `max` items; nothing when there are more.
template <std::size_t kMax>
std::optional<std::size_t> split_on_dots(std::string_view input,
                                         std::array<std::string_view, kMax>& parts) {
  std::size_t count = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = input.find('.', start);
    if (count == kMax) return std::nullopt;
    parts[count++] = input.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (dot == std::string_view::npos) return count;
    start = dot + 1;
  }
}

}  // namespace

// URL Standard 3.5 Host parsing: the IPv4 number parser.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  // "0x" and "0" followed by nothing are zero.
  std::uint64_t value = 0;
  for (char c : input) {
    unsigned digit = 0;
    if (radix == 16 && is_ascii_hex_digit(c)) {
      digit = static_cast<unsigned>(hex_digit_value(c));
    } else if (is_ascii_digit(c) && static_cast<unsigned>(c - '0') < radix) {
      digit = static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
    value = value * radix + digit;
    if (value > kSaturated) value = kSaturated;
  }
  return value;
}

// URL Standard 3.5 Host parsing: the ends-in-a-number checker.
bool ends_in_a_number(std::string_view input) {
  // The last label, ignoring one trailing dot.
  if (!input.empty() && input.back() == '.') {
    if (input.size() == 1) return false;
    input.remove_suffix(1);
  }
  const std::size_t dot = input.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  if (!last.empty()) {
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && is_ascii_digit(c);
    if (all_digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

// URL Standard 3.5 Host parsing: the IPv4 parser.
std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  // One extra slot so that "1.2.3.4." (five items, the last empty) still splits.
  std::array<std::string_view, 5> parts;
  std::optional<std::size_t> count = split_on_dots(input, parts);
  if (!count) return std::nullopt;
  if (parts[*count - 1].empty() && *count > 1) --*count;
  if (*count > 4) return std::nullopt;

  std::array<std::uint64_t, 4> numbers{};
  for (std::size_t i = 0; i < *count; ++i) {
    std::optional<std::uint64_t> number = parse_ipv4_number(parts[i]);
    if (!number) return std::nullopt;
    numbers[i] = *number;
  }
  for (std::size_t i = 0; i + 1 < *count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last part fills all the bytes the earlier parts left: 2^(8 * (5 - count)).
  const std::uint64_t last = numbers[*count - 1];
  if (last >= (std::uint64_t{1} << (8 * (5 - *count)))) return std::nullopt;

  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < *count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

// URL Standard 3.6 Host serializing: the IPv4 serializer.
std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  out.reserve(15);
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
  return out;
}

}  // namespace quillora::url
