#include "wpt_data.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quillora::url::test_data {
namespace {

// The value of the "\uXXXX" escape at json_text[i], or -1 when there is none.
int escape_at(std::string_view json_text, std::size_t i) {
  // The bounds test comes first, so an index past the end gives -1; the look-ahead for a low
  // surrogate relies on that.
  if (i + 6 > json_text.size() || json_text[i] != '\\' || json_text[i + 1] != 'u') return -1;
  int value = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const char c = json_text[k];
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return -1;
    }
    value = value * 16 + digit;
  }
  return value;
}

bool is_high_surrogate(int value) { return value >= 0xD800 && value <= 0xDBFF; }
bool is_low_surrogate(int value) { return value >= 0xDC00 && value <= 0xDFFF; }

}  // namespace

std::string replace_lone_surrogate_escapes(std::string_view json_text, int* replaced) {
  std::string out;
  out.reserve(json_text.size());
  int count = 0;
  std::size_t i = 0;
  while (i < json_text.size()) {
    if (json_text[i] != '\\') {
      out += json_text[i++];
      continue;
    }
    // Outside strings JSON has no backslash, so walking escape by escape from the start
    // never mistakes the "u" of "\\u" for an escape.
    const int value = escape_at(json_text, i);
    if (value < 0) {
      out.append(json_text.substr(i, 2));
      i += 2;
      continue;
    }
    if (is_high_surrogate(value) && is_low_surrogate(escape_at(json_text, i + 6))) {
      out.append(json_text.substr(i, 12));
      i += 12;
      continue;
    }
    if (is_high_surrogate(value) || is_low_surrogate(value)) {
      out += "\\uFFFD";
      ++count;
    } else {
      out.append(json_text.substr(i, 6));
    }
    i += 6;
  }
  if (replaced) *replaced = count;
  return out;
}

nlohmann::json load_wpt_url_data(const std::string& name, int* replaced) {
  const std::string path = std::string(QUILLORA_SOURCE_DIR) + "/tests/data/url/" + name;
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(replace_lone_surrogate_escapes(text.str(), replaced));
}

}  // namespace quillora::url::test_data
