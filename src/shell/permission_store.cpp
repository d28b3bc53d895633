#include "shell/permission_store.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/file_lock.h"
#include "platform/random.h"

namespace quillora::shell {
namespace {

constexpr std::array<std::pair<Permission, std::string_view>, 6> kNames = {{
    {Permission::kNotifications, "notifications"},
    {Permission::kGeolocation, "geolocation"},
    {Permission::kCamera, "camera"},
    {Permission::kMicrophone, "microphone"},
    {Permission::kScreen, "screen"},
    {Permission::kClipboardRead, "clipboard-read"},
}};

// A serialized origin, "scheme://host[:port]": one word of visible ASCII. An opaque origin
// ("null") has no identity to remember a decision for.
bool is_storable_origin(std::string_view origin) {
  if (origin == "null") return false;
  auto separator = origin.find("://");
  if (separator == std::string_view::npos || separator == 0 || separator + 3 == origin.size()) {
    return false;
  }
  return std::all_of(origin.begin(), origin.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

std::optional<PermissionEntry> parse_line(std::string_view line) {
  auto first = line.find(' ');
  if (first == std::string_view::npos) return std::nullopt;
  auto second = line.find(' ', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::string_view decision = line.substr(0, first);
  std::string_view permission = line.substr(first + 1, second - first - 1);
  std::string_view origin = line.substr(second + 1);

  PermissionEntry entry;
  if (decision == "allow") {
    entry.decision = Decision::kAllow;
  } else if (decision == "block") {
    entry.decision = Decision::kBlock;
  } else {
    return std::nullopt;
  }
  auto named = permission_named(permission);
  if (!named || !is_storable_origin(origin)) return std::nullopt;
  entry.permission = *named;
  entry.origin = std::string(origin);
  return entry;
}

}  // namespace

std::optional<Permission> permission_named(std::string_view name) {
  for (const auto& [permission, each] : kNames) {
    if (each == name) return permission;
  }
  return std::nullopt;
}

std::string_view permission_name(Permission permission) {
  for (const auto& [each, name] : kNames) {
    if (each == permission) return name;
  }
  return {};
}

std::optional<std::vector<PermissionEntry>> parse_permission_file(std::string_view text) {
  std::vector<PermissionEntry> entries;
  while (!text.empty()) {
    auto end = text.find('\n');
    // Every line ends with a line feed: a last line without one was cut off while written.
    if (end == std::string_view::npos) return std::nullopt;
    auto entry = parse_line(text.substr(0, end));
    if (!entry) return std::nullopt;
    // One decision per origin and permission: a second one means the file is not ours.
    bool repeated = std::any_of(entries.begin(), entries.end(), [&](const PermissionEntry& e) {
      return e.origin == entry->origin && e.permission == entry->permission;
    });
    if (repeated) return std::nullopt;
    entries.push_back(std::move(*entry));
    text.remove_prefix(end + 1);
  }
  return entries;
}

std::string format_permission_file(const std::vector<PermissionEntry>& entries) {
  std::string text;
  for (const auto& entry : entries) {
    text += entry.decision == Decision::kAllow ? "allow " : "block ";
    text += permission_name(entry.permission);
    text += ' ';
    text += entry.origin;
    text += '\n';
  }
  return text;
}

namespace {

// The decisions in the file at `path`; none when it is missing or not a permission file.
std::vector<PermissionEntry> read_permission_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  auto entries = parse_permission_file(text.str());
  return entries ? std::move(*entries) : std::vector<PermissionEntry>{};
}

// A name beside `path` that no other writer picks: another instance of the program may be
// writing its own at the same moment.
std::string temporary_name(const std::string& path) {
  std::array<std::uint8_t, 8> random{};
  if (!platform::fill_random(random)) return path + ".new";
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = path + ".new-";
  for (std::uint8_t byte : random) {
    name += kHex[byte >> 4];
    name += kHex[byte & 0xF];
  }
  return name;
}

}  // namespace

PermissionStore::PermissionStore(std::string path) : path_(std::move(path)) {
  if (!path_.empty()) entries_ = read_permission_file(path_);
}

Decision PermissionStore::decision(std::string_view origin, Permission permission) const {
  for (const auto& entry : entries_) {
    if (entry.origin == origin && entry.permission == permission) return entry.decision;
  }
  return Decision::kAsk;
}

std::vector<std::string> PermissionStore::origins(Permission permission, Decision decision) const {
  std::vector<std::string> found;
  for (const auto& entry : entries_) {
    if (entry.permission == permission && entry.decision == decision) found.push_back(entry.origin);
  }
  return found;
}

Result<void> PermissionStore::remember(const std::string& origin, Permission permission,
                                       Decision decision) {
  if (!is_storable_origin(origin)) return make_error("cannot remember a decision for " + origin);
  auto apply = [&](std::vector<PermissionEntry>& entries) {
    std::erase_if(entries, [&](const PermissionEntry& e) {
      return e.origin == origin && e.permission == permission;
    });
    if (decision != Decision::kAsk) entries.push_back({origin, permission, decision});
  };
  if (path_.empty()) {
    apply(entries_);
    return {};
  }

  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(fs::path(path_).parent_path(), error);
  // Other instances of the program share the file: under the lock, what they wrote meanwhile
  // is read back and kept, and this one decision changes on top of it.
  auto written = platform::with_file_lock(path_ + ".lock", [&]() -> Result<void> {
    std::vector<PermissionEntry> entries = read_permission_file(path_);
    apply(entries);
    const std::string temporary = temporary_name(path_);
    {
      std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
      file << format_permission_file(entries);
      file.flush();
      if (!file) {
        file.close();
        fs::remove(temporary, error);
        return make_error("cannot write " + temporary);
      }
    }
    fs::rename(temporary, path_, error);
    if (error) {
      fs::remove(temporary, error);
      return make_error("cannot replace " + path_);
    }
    entries_ = std::move(entries);
    return {};
  });
  // Unwritten, the decision still holds until the program ends.
  if (!written) apply(entries_);
  return written;
}

}  // namespace quillora::shell
