#include "bridge/byte_runs.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bridge/json_scan.h"
#include "bridge/json_text.h"

namespace quillora::bridge {
namespace {

using nlohmann::json;

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Reads the array starting at text[at] == '[' when it holds only integers 0 to 255 written
// as JSON writes them (no sign, fraction, exponent or leading zero). Returns the position
// after its ']', or 0 when the array is anything else.
std::size_t read_byte_array(std::string_view text, std::size_t at, std::vector<std::uint8_t>& out) {
  out.clear();
  std::size_t i = at + 1;
  const std::size_t n = text.size();
  auto skip_space = [&] {
    while (i < n && is_json_space(text[i])) ++i;
  };
  skip_space();
  if (i < n && text[i] == ']') return i + 1;  // empty: stays an ordinary array
  for (;;) {
    skip_space();
    if (i >= n || text[i] < '0' || text[i] > '9') return 0;
    unsigned value = static_cast<unsigned>(text[i] - '0');
    const std::size_t first = i++;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
      if (text[first] == '0' || i - first >= 3) return 0;
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
      ++i;
    }
    if (value > 255) return 0;
    out.push_back(static_cast<std::uint8_t>(value));
    skip_space();
    if (i >= n) return 0;
    if (text[i] == ']') return i + 1;
    if (text[i] != ',') return 0;
    ++i;
  }
}

// A run's stand-in in the text given to the JSON reader: a string of U+0000 and the run's
// index. Only texts without any "\u0000" escape get stand-ins, so no string of the page's can
// look like one (JSON text cannot hold U+0000 any other way).
constexpr std::string_view kNulEscape = "\\u0000";

struct Shortened {
  std::string text;
  std::vector<std::vector<std::uint8_t>> runs;
};

// `text` with every long byte array replaced by its stand-in; nothing when it has none.
std::optional<Shortened> shorten(std::string_view text) {
  if (text.find(kNulEscape) != std::string_view::npos) return std::nullopt;
  Shortened out;
  std::vector<std::uint8_t> bytes;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      i = json_string_end(text, i);
      if (i == std::string_view::npos) break;
      --i;  // the loop steps past the closing quote
      continue;
    }
    if (c != '[') continue;
    const std::size_t end = read_byte_array(text, i, bytes);
    if (end == 0 || bytes.size() < kMinByteRun) continue;
    out.text.append(text.substr(copied, i - copied));
    out.text += '"';
    out.text += kNulEscape;
    out.text += std::to_string(out.runs.size());
    out.text += '"';
    out.runs.push_back(std::move(bytes));
    bytes = {};
    copied = end;
    i = end - 1;
  }
  if (out.runs.empty()) return std::nullopt;
  out.text.append(text.substr(copied));
  return out;
}

// Puts each run in place of its stand-in; returns how many it placed.
std::size_t put_runs(json& value, std::vector<std::vector<std::uint8_t>>& runs) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (text.empty() || text.front() != '\0') return 0;
    const std::size_t index = std::stoul(text.substr(1));
    value = json::binary(std::move(runs.at(index)));
    return 1;
  }
  std::size_t placed = 0;
  if (value.is_structured()) {
    for (json& item : value) placed += put_runs(item, runs);
  }
  return placed;
}

}  // namespace

Result<json> parse_json_with_byte_runs(std::string_view text, std::size_t enclosing_levels) {
  // The nesting limit is judged on the text as it came: its arrays of numbers are levels too.
  if (!json_nesting_within_limit(text, enclosing_levels)) return parse_json(text, enclosing_levels);
  auto shortened = shorten(text);
  if (!shortened) return parse_json(text, enclosing_levels);
  auto value = parse_json(shortened->text, enclosing_levels);
  // The stand-ins move the reader's positions: a text it refuses is read again as it came,
  // for the message that names the place in the page's own text.
  if (!value) return parse_json(text, enclosing_levels);
  // A stand-in is a string, so it also fits where an array does not: as an object's key
  // ("{[1,2]:0}"), and a repeated key drops one. Then the text is read as it came.
  if (put_runs(*value, shortened->runs) != shortened->runs.size()) {
    return parse_json(text, enclosing_levels);
  }
  return value;
}

bool has_byte_runs(const json& value) {
  if (value.is_binary()) return true;
  if (!value.is_structured()) return false;
  for (const json& item : value) {
    if (has_byte_runs(item)) return true;
  }
  return false;
}

void expand_byte_runs(json& value) {
  if (value.is_binary()) {
    const json::binary_t& bytes = value.get_binary();
    json array = json::array();
    array.get_ref<json::array_t&>().reserve(bytes.size());
    for (std::uint8_t byte : bytes) array.push_back(static_cast<std::uint64_t>(byte));
    value = std::move(array);
  } else if (value.is_structured()) {
    for (json& item : value) expand_byte_runs(item);
  }
}

}  // namespace quillora::bridge
