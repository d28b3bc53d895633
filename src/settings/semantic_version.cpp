/*
 * Turns text such as "1.2.3-rc.1+build.5" into three numbers and two identifier lists, and writes
 * them back. Parsing cuts from the right: the build part at the first '+', then the pre-release
 * part at the first '-', leaving the three numbers. The helpers signal bad text with nullopt,
 * which parse() turns into one error quoting the whole input. As leading zeros in numbers are
 * refused, accepted text comes back unchanged from to_string().
 */
#include "settings/semantic_version.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace quillora::settings {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// True for empty text as well, so both callers rule that out first.
bool all_digits(std::string_view text) { return std::all_of(text.begin(), text.end(), is_digit); }

// A numeric part: digits only, no leading zero unless it is "0", and within 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (text.empty() || !all_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned overflow would wrap silently. With value
    // 1844674407370955161, digit 5 passes and gives the 64-bit maximum, while digit 6 lowers the
    // limit to 1844674407370955160 and is refused.
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Dot-separated identifiers; `pre_release` adds the no-leading-zero rule for numeric ones.
std::optional<std::vector<std::string>> parse_identifiers(std::string_view text, bool pre_release) {
  std::vector<std::string> out;
  for (;;) {
    const std::size_t dot = text.find('.');
    const std::string_view identifier = text.substr(0, dot);
    // Also catches empty text, "a..b" and a trailing dot: after "a." the remaining text is empty
    // and fails on the next pass.
    if (identifier.empty() ||
        !std::all_of(identifier.begin(), identifier.end(), is_identifier_char)) {
      return std::nullopt;
    }
    // "0" and "01a" pass; "01" does not.
    if (pre_release && all_digits(identifier) && identifier.size() > 1 && identifier[0] == '0') {
      return std::nullopt;
    }
    out.emplace_back(identifier);
    if (dot == std::string_view::npos) return out;
    text.remove_prefix(dot + 1);
  }
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += '.';
    out += part;
  }
  return out;
}

}  // namespace

Result<SemanticVersion> SemanticVersion::parse(std::string_view text) {
  const auto fail = [&] {
    return make_error("\"" + std::string(text) + "\" is not a semantic version");
  };
  std::string_view rest = text;
  SemanticVersion version;

  // The build part may contain '-', so split it off first.
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    auto build = parse_identifiers(rest.substr(plus + 1), false);
    if (!build) return fail();
    version.build = std::move(*build);
    rest = rest.substr(0, plus);
  }
  // Later dashes stay in the identifiers: "1.0.0-a-b" yields the single identifier "a-b".
  if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    auto pre_release = parse_identifiers(rest.substr(dash + 1), true);
    if (!pre_release) return fail();
    version.pre_release = std::move(*pre_release);
    rest = rest.substr(0, dash);
  }

  std::uint64_t* const fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dot = rest.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return fail();  // exactly two dots
    const std::optional<std::uint64_t> number = parse_number(rest.substr(0, dot));
    if (!number) return fail();
    *fields[i] = *number;
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
  }
  return version;
}

std::string SemanticVersion::to_string() const {
  std::string out =
      std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
  if (!pre_release.empty()) out += '-' + join(pre_release);
  if (!build.empty()) out += '+' + join(build);
  return out;
}

}  // namespace quillora::settings
