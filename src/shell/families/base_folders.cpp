/*
 * Turns a base folder name into an absolute path by way of one constant table. A row gives the
 * system folder to ask the caller's lookup for, whether the application identifier follows it and
 * an optional last sub-folder. The list of names is derived from the same table, so a new row is
 * at once resolvable, listed and named in the error for unknown names.
 */
#include "shell/families/base_folders.h"

#include <array>

namespace quillora::shell::families {
namespace {

using platform::KnownFolder;

struct BaseFolder {
  std::string_view name;
  KnownFolder system_folder;
  bool per_app;                 // followed by the application identifier
  std::string_view below = {};  // then this sub-folder
};

// Row order is visible outside: base_folder_names() and the unknown-name error list the names in
// it.
constexpr std::array kBaseFolders = {
    BaseFolder{"app_data", KnownFolder::kData, true},
    BaseFolder{"app_local_data", KnownFolder::kLocalData, true},
    BaseFolder{"app_cache", KnownFolder::kCache, true},
    BaseFolder{"app_config", KnownFolder::kConfig, true},
    BaseFolder{"app_log", KnownFolder::kLocalData, true, "logs"},
    BaseFolder{"data", KnownFolder::kData, false},
    BaseFolder{"local_data", KnownFolder::kLocalData, false},
    BaseFolder{"cache", KnownFolder::kCache, false},
    BaseFolder{"config", KnownFolder::kConfig, false},
    BaseFolder{"home", KnownFolder::kHome, false},
    BaseFolder{"desktop", KnownFolder::kDesktop, false},
    BaseFolder{"documents", KnownFolder::kDocuments, false},
    BaseFolder{"downloads", KnownFolder::kDownloads, false},
    BaseFolder{"pictures", KnownFolder::kPictures, false},
    BaseFolder{"audio", KnownFolder::kMusic, false},
    BaseFolder{"video", KnownFolder::kVideos, false},
    BaseFolder{"public", KnownFolder::kPublic, false},
    BaseFolder{"templates", KnownFolder::kTemplates, false},
    BaseFolder{"temp", KnownFolder::kTemp, false},
    BaseFolder{"resource", KnownFolder::kExecutable, false},
};

}  // namespace

const std::vector<std::string_view>& base_folder_names() {
  // Built once, on the first call; initialization of a local static is thread-safe. The views
  // point at string literals, so they stay valid.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> list;
    for (const BaseFolder& folder : kBaseFolders) list.push_back(folder.name);
    return list;
  }();
  return names;
}

Result<std::string> base_folder_path(std::string_view name, std::string_view identifier,
                                     const FolderLookup& lookup, PathStyle style) {
  for (const BaseFolder& folder : kBaseFolders) {
    if (folder.name != name) continue;
    std::optional<std::string> base = lookup(folder.system_folder);
    // A relative base is refused like a missing one, since the result has to be absolute.
    if (!base || !paths::is_absolute(*base, style)) {
      return make_error("the " + std::string(name) + " folder is not known on this system");
    }
    // With local data at /home/u/.local/share and the identifier org.example.app, app_log joins
    // that base, org.example.app and logs.
    std::vector<std::string> segments{*base};
    if (folder.per_app) segments.emplace_back(identifier);
    if (!folder.below.empty()) segments.emplace_back(folder.below);
    return paths::join(segments, style);
  }
  // Reached when no row matched; a matching row has already returned a path or an error.
  std::string known;
  for (std::string_view each : base_folder_names()) {
    if (!known.empty()) known += ", ";
    known += each;
  }
  return make_error("unknown base folder `" + std::string(name) + "`; expected one of " + known);
}

}  // namespace quillora::shell::families
