#include "bridge/long_payload.h"

#include <array>

#include "bridge/json_scan.h"

namespace quillora::bridge {
namespace {

constexpr std::array<bool, 256> make_digits() {
  std::array<bool, 256> digits{};
  for (char c = 'A'; c <= 'Z'; ++c) digits[static_cast<unsigned char>(c)] = true;
  for (char c = 'a'; c <= 'z'; ++c) digits[static_cast<unsigned char>(c)] = true;
  for (char c = '0'; c <= '9'; ++c) digits[static_cast<unsigned char>(c)] = true;
  digits['+'] = digits['/'] = digits['='] = true;
  return digits;
}
constexpr std::array<bool, 256> kDigits = make_digits();

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class Scanner {
 public:
  Scanner(std::string_view text, CutCheck check) : text_(text), check_(check) {}

  std::optional<CutPayload> cut() {
    skip_space();
    if (!take('{')) return std::nullopt;
    std::optional<std::pair<std::size_t, std::size_t>> payload;  // the string's quotes
    for (bool first = true;; first = false) {
      skip_space();
      if (take('}')) break;
      if (!first) {
        if (!take(',')) return std::nullopt;
        skip_space();
      }
      if (at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
      const std::size_t key_end = json_string_end(text_, at_);
      if (key_end == std::string_view::npos) return std::nullopt;
      const std::string_view key = text_.substr(at_ + 1, key_end - at_ - 2);
      // An escape could spell "payload" another way, which the reader would take as the same.
      if (key.find('\\') != std::string_view::npos) return std::nullopt;
      at_ = key_end;
      skip_space();
      if (!take(':')) return std::nullopt;
      skip_space();
      if (key == "payload") {
        if (payload || at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
        const std::size_t end = json_string_end(text_, at_);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view digits = text_.substr(at_ + 1, end - at_ - 2);
        if (digits.size() < kMinCutPayload) return std::nullopt;
        if (check_ == CutCheck::kDigits && !all_base64_digits(digits)) return std::nullopt;
        payload.emplace(at_, end);
        at_ = end;
      } else if (!skip_value()) {
        return std::nullopt;
      }
    }
    if (!payload) return std::nullopt;
    // Whatever follows the object is the reader's to judge, in the text it gets.
    CutPayload out;
    out.payload = text_.substr(payload->first + 1, payload->second - payload->first - 2);
    out.text.reserve(text_.size() - out.payload.size());
    out.text.append(text_.substr(0, payload->first + 1));
    out.text.append(text_.substr(payload->second - 1));
    return out;
  }

 private:
  void skip_space() {
    while (at_ < text_.size() && is_space(text_[at_])) ++at_;
  }
  bool take(char c) {
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  // Steps over one value without reading it: strings are jumped, brackets counted. Whether the
  // value is well formed is the reader's to say.
  bool skip_value() {
    std::size_t depth = 0;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '"') {
        at_ = json_string_end(text_, at_);
        if (at_ == std::string_view::npos) return false;
        if (depth == 0) return true;
        continue;
      }
      if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (depth == 0) return true;  // the end of the message's object: a scalar ended
        if (--depth == 0) {
          ++at_;
          return true;
        }
      } else if (depth == 0 && (c == ',' || is_space(c))) {
        return true;
      }
      ++at_;
    }
    return false;
  }

  std::string_view text_;
  CutCheck check_;
  std::size_t at_ = 0;
};

}  // namespace

bool all_base64_digits(std::string_view text) {
  // One test per character, without a branch per character.
  bool all = true;
  for (char c : text) all &= kDigits[static_cast<unsigned char>(c)];
  return all;
}

std::optional<CutPayload> cut_long_payload(std::string_view text, CutCheck check) {
  return Scanner(text, check).cut();
}

}  // namespace quillora::bridge
