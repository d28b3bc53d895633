#include "shell/download_name.h"

namespace quillora::shell {
namespace {

constexpr int kMaxNumber = 9999;
// Longest name most file systems take, in bytes, less what a download adds to a name while it
// runs: " (9999)", then ".part", and the engine's own ".wkdownload" after that.
constexpr std::size_t kMaxNameBytes = 255 - 7 - 5 - 11;
// An extension longer than this is cut with the rest of the name rather than kept whole.
constexpr std::size_t kMaxKeptExtensionBytes = 32;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Shortens `name` to at most `limit` bytes without cutting a UTF-8 sequence in two.
std::string truncate_utf8(std::string name, std::size_t limit) {
  if (name.size() <= limit) return name;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  name.resize(end);
  return name;
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  // Only the last component: a suggested "../../.bashrc" or "C:\x\y.txt" stays in the folder.
  if (auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) {
    suggested.remove_prefix(slash + 1);
  }
  std::string name;
  for (char c : suggested) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name += c;
  }
  // No hidden files, and no names that are only blanks or dots.
  std::size_t start = 0;
  while (start < name.size() && (name[start] == '.' || is_blank(name[start]))) ++start;
  name.erase(0, start);
  while (!name.empty() && (is_blank(name.back()) || name.back() == '.')) name.pop_back();
  if (name.size() > kMaxNameBytes) {
    // The extension says what the file is: the stem gives way first.
    const std::size_t dot = name.rfind('.');
    const std::size_t extension = dot == std::string::npos ? 0 : name.size() - dot;
    if (extension > 1 && extension <= kMaxKeptExtensionBytes) {
      name = truncate_utf8(name.substr(0, dot), kMaxNameBytes - extension) + name.substr(dot);
    } else {
      name = truncate_utf8(std::move(name), kMaxNameBytes);
    }
  }
  return name.empty() ? "download" : name;
}

std::string free_download_name(const std::string& name,
                               const std::function<bool(const std::string&)>& taken) {
  if (!taken(name)) return name;
  const std::size_t dot = name.rfind('.');
  const bool has_extension = dot != std::string::npos && dot != 0;
  const std::string stem = has_extension ? name.substr(0, dot) : name;
  const std::string extension = has_extension ? name.substr(dot) : std::string();
  std::string candidate;
  for (int number = 1; number <= kMaxNumber; ++number) {
    candidate = stem + " (" + std::to_string(number) + ")" + extension;
    if (!taken(candidate)) return candidate;
  }
  return candidate;
}

}  // namespace quillora::shell
