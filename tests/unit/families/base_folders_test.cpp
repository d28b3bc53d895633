/*
 * Checks how a base folder name becomes a path: a lookup gives the system folder, the
 * application's identifier is appended for the `app_` names, and the path style decides the
 * separator. The lookup is a plain table, so the results don't depend on the machine that runs the
 * tests.
 */
#include "shell/families/base_folders.h"

#include <gtest/gtest.h>

#include <map>

namespace quillora::shell::families {
namespace {

using platform::KnownFolder;

// The lambda keeps its own copy of the map, so the lookup stays valid after the argument is gone.
// A folder that isn't in the map is one the system doesn't know.
FolderLookup table(std::map<KnownFolder, std::string> folders) {
  return [folders](KnownFolder folder) -> std::optional<std::string> {
    auto it = folders.find(folder);
    if (it == folders.end()) return std::nullopt;
    return it->second;
  };
}

TEST(BaseFolders, NamesMapToTheSystemFolderAndTheIdentifier) {
  // The trailing slash of "/tmp/" is deliberate: "temp" has to come back as "/tmp".
  auto posix = table({{KnownFolder::kData, "/home/ada/.local/share"},
                      {KnownFolder::kLocalData, "/home/ada/.local/share"},
                      {KnownFolder::kCache, "/home/ada/.cache"},
                      {KnownFolder::kConfig, "/home/ada/.config"},
                      {KnownFolder::kHome, "/home/ada"},
                      {KnownFolder::kTemp, "/tmp/"},
                      {KnownFolder::kExecutable, "/opt/quillora"}});
  struct Case {
    std::string name;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"app_data", "/home/ada/.local/share/com.example.app"},
      {"app_local_data", "/home/ada/.local/share/com.example.app"},
      {"app_cache", "/home/ada/.cache/com.example.app"},
      {"app_config", "/home/ada/.config/com.example.app"},
      {"app_log", "/home/ada/.local/share/com.example.app/logs"},
      {"home", "/home/ada"},
      {"cache", "/home/ada/.cache"},
      {"temp", "/tmp"},
      {"resource", "/opt/quillora"},
  };
  for (const auto& c : cases) {
    auto path = base_folder_path(c.name, "com.example.app", posix, PathStyle::kPosix);
    ASSERT_TRUE(path) << c.name << ": " << path.error();
    EXPECT_EQ(*path, c.expected) << c.name;
  }
  auto windows = table({{KnownFolder::kData, "C:\\Users\\ada\\AppData\\Roaming"}});
  auto path = base_folder_path("app_data", "com.example.app", windows, PathStyle::kWindows);
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, "C:\\Users\\ada\\AppData\\Roaming\\com.example.app");
}

TEST(BaseFolders, UnknownNameListsTheKnownOnes) {
  // Names are case-sensitive. Searching backwards from position 0 makes this a prefix test, so the
  // rest of the list can grow without breaking it.
  auto path = base_folder_path("App_Data", "id", table({}), PathStyle::kPosix);
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error().rfind("unknown base folder `App_Data`; expected one of app_data, ", 0), 0u)
      << path.error();
}

TEST(BaseFolders, AFolderTheSystemDoesNotKnowOrGivesRelativeIsAnError) {
  auto missing = base_folder_path("documents", "id", table({}), PathStyle::kPosix);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "the documents folder is not known on this system");
  // The lookup succeeds here, but "home/ada" has no leading slash and is refused.
  auto relative =
      base_folder_path("home", "id", table({{KnownFolder::kHome, "home/ada"}}), PathStyle::kPosix);
  EXPECT_FALSE(relative);
}

}  // namespace
}  // namespace quillora::shell::families
