// PermissionStore: what the user decided, per site (origin), about the powerful features a
// page may ask for, kept in one small text file in the profile folder so that it survives
// restarts.
//
// The file holds one decision a line, "<allow|block> <permission> <origin>", e.g.
//   allow notifications https://example.com
//   block camera http://127.0.0.1:8080
// A file that is missing, unreadable or not entirely in this form counts as empty: every site
// is asked again, and the next decision rewrites the file. The file is replaced as a whole
// (written beside it, then renamed), so a crash never leaves half a file.
//
// Not thread-safe: use it from one thread (the main thread).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace quillora::shell {

enum class Permission {
  kNotifications,
  kGeolocation,
  kCamera,
  kMicrophone,
  kScreen,
  kClipboardRead
};
enum class Decision { kAsk, kAllow, kBlock };

// The permission's name in the file ("notifications", "geolocation", "camera", "microphone",
// "screen", "clipboard-read").
std::string_view permission_name(Permission permission);
// The permission of that name (the names are also those of the web's Permissions API).
std::optional<Permission> permission_named(std::string_view name);

struct PermissionEntry {
  std::string origin;
  Permission permission = Permission::kNotifications;
  Decision decision = Decision::kAllow;  // allow or block; "ask" is never stored
  bool operator==(const PermissionEntry&) const = default;
};

// The file's entries, or nothing when the text is not a permission file.
std::optional<std::vector<PermissionEntry>> parse_permission_file(std::string_view text);
std::string format_permission_file(const std::vector<PermissionEntry>& entries);

class PermissionStore {
 public:
  // Reads `path` now; see above for a missing or damaged file. An empty path keeps the
  // decisions in memory only, for a profile that lives nowhere on disk.
  explicit PermissionStore(std::string path);

  // kAsk when nothing is remembered for this origin and permission.
  Decision decision(std::string_view origin, Permission permission) const;
  // The origins with this decision for `permission`, in file order.
  std::vector<std::string> origins(Permission permission, Decision decision) const;
  // Remembers (kAllow, kBlock) or forgets (kAsk) a decision and rewrites the file. An origin
  // that cannot be written as one word ("null", blanks, control characters) is refused.
  Result<void> remember(const std::string& origin, Permission permission, Decision decision);

 private:
  std::string path_;
  std::vector<PermissionEntry> entries_;
};

}  // namespace quillora::shell
