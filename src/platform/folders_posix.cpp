/*
 * Finds folders on Linux from environment variables, the password database, user-dirs.dirs and
 * /proc. known_folder picks the helper for each request; user_dir in turn needs both the config
 * folder and the home folder before it can read its file. Nothing is cached, so a changed
 * environment shows on the next call. The paths are not checked for existence, and no folder is
 * created.
 */
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "platform/folders.h"

namespace quillora::platform {

const char kPathSeparator = '/';
namespace {

// An empty or relative HOME counts as unset. The database's path is copied because a later lookup
// may overwrite the storage it points to.
std::optional<std::string> home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return std::string(pw->pw_dir);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> local_data_folder() {
  // Relative values are invalid by the XDG rules and are ignored.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
    return data;
  }
  auto home = home_folder();
  if (!home) return std::nullopt;
  return *home + "/.local/share";
}

}  // namespace quillora::platform

// The named folders of the path operations.
namespace quillora::platform {
namespace {

// An absolute folder from an environment variable; relative values are invalid by the XDG
// rules and are ignored.
std::optional<std::string> absolute_env(const char* name) {
  if (const char* value = std::getenv(name); value != nullptr && *value == '/') return value;
  return std::nullopt;
}

// `below_home` must begin with a slash, since it is appended as it is: "/home/u" and "/.cache"
// give "/home/u/.cache".
std::optional<std::string> xdg_folder(const char* variable, const char* below_home) {
  if (auto folder = absolute_env(variable)) return folder;
  auto home = home_folder();
  if (!home) return std::nullopt;
  return *home + below_home;
}

// Reads the value of `XDG_<name>_DIR="..."` from user-dirs.dirs, the way xdg-user-dirs writes
// it: "$HOME/rest" or an absolute path, backslash escaping the next character.
std::optional<std::string> user_dir(std::string_view name) {
  auto config = xdg_folder("XDG_CONFIG_HOME", "/.config");
  auto home = home_folder();
  if (!config || !home) return std::nullopt;
  // A missing file needs no check: getline fails at once and `found` stays empty.
  std::ifstream file(*config + "/user-dirs.dirs");
  const std::string key = "XDG_" + std::string(name) + "_DIR";
  std::optional<std::string> found;
  for (std::string line; std::getline(file, line);) {
    std::string_view rest = line;
    auto skip_blanks = [&] {
      while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    };
    skip_blanks();
    if (!rest.starts_with(key)) continue;
    rest.remove_prefix(key.size());
    skip_blanks();
    // Refuses a longer name that merely begins with the key, such as XDG_MUSIC_DIRS when looking
    // for XDG_MUSIC_DIR.
    if (!rest.starts_with('=')) continue;
    rest.remove_prefix(1);
    skip_blanks();
    if (!rest.starts_with('"')) continue;
    rest.remove_prefix(1);
    std::string value;
    // $HOME must end here as a name: "$HOMES/x" has 'S' at index 5, so it is not expanded and, not
    // starting with a slash, the line is skipped.
    if (rest.starts_with("$HOME") && (rest.size() == 5 || rest[5] == '/' || rest[5] == '"')) {
      value = *home;
      rest.remove_prefix(5);
    } else if (!rest.starts_with('/')) {
      continue;
    }
    bool closed = false;
    while (!rest.empty()) {
      char c = rest.front();
      rest.remove_prefix(1);
      if (c == '"') {
        closed = true;
        break;
      }
      // Taking the escaped character here keeps \" from ending the value.
      if (c == '\\' && !rest.empty()) {
        c = rest.front();
        rest.remove_prefix(1);
      }
      value += c;
    }
    // A line without its closing quote is ignored, leaving an earlier match in place.
    if (!closed) continue;
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    found = value;  // the last line for a name wins
  }
  return found;
}

std::optional<std::string> executable_folder() {
  std::string path(4096, '\0');
  ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long path short without an error, so a completely filled buffer is treated as
  // a failure.
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return std::nullopt;
  path.resize(static_cast<std::size_t>(length));
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  // "/opt/q/app" gives "/opt/q", while "/app" gives "/" rather than an empty string.
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

std::optional<std::string> known_folder(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::kHome:
      return home_folder();
    case KnownFolder::kData:
    case KnownFolder::kLocalData:
      return local_data_folder();
    case KnownFolder::kCache:
      return xdg_folder("XDG_CACHE_HOME", "/.cache");
    case KnownFolder::kConfig:
      return xdg_folder("XDG_CONFIG_HOME", "/.config");
    case KnownFolder::kDesktop:
      if (auto desktop = user_dir("DESKTOP")) return desktop;
      if (auto home = home_folder()) return *home + "/Desktop";
      return std::nullopt;
    case KnownFolder::kDocuments:
      return user_dir("DOCUMENTS");
    case KnownFolder::kDownloads:
      return user_dir("DOWNLOAD");
    case KnownFolder::kPictures:
      return user_dir("PICTURES");
    case KnownFolder::kMusic:
      return user_dir("MUSIC");
    case KnownFolder::kVideos:
      return user_dir("VIDEOS");
    case KnownFolder::kPublic:
      return user_dir("PUBLICSHARE");
    case KnownFolder::kTemplates:
      return user_dir("TEMPLATES");
    case KnownFolder::kTemp:
      if (auto temp = absolute_env("TMPDIR")) return temp;
      return std::string("/tmp");
    case KnownFolder::kExecutable:
      return executable_folder();
  }
  // Reached only by a value that matches no enumerator.
  return std::nullopt;
}

std::optional<std::string> current_folder() {
  std::string path(4096, '\0');
  while (getcwd(path.data(), path.size()) == nullptr) {
    // ERANGE means the buffer was too small. It doubles from 4096 bytes, and the last try is at 2
    // MiB; other errors give up at once.
    if (errno != ERANGE || path.size() > (1u << 20)) return std::nullopt;
    path.resize(path.size() * 2);
  }
  // Drops the unused rest of the buffer after getcwd's terminator.
  path.resize(std::char_traits<char>::length(path.c_str()));
  return path;
}

}  // namespace quillora::platform
