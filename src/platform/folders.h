// Per-user folders as the operating system names them.
//
// Linux follows the XDG base-directory and user-dirs conventions; Windows asks the shell for
// its known folders. Each function returns nothing when the system cannot say.
#pragma once

#include <optional>
#include <string>

namespace quillora::platform {

// The separator this platform puts between path components.
extern const char kPathSeparator;

// The per-user local application data folder: $XDG_DATA_HOME, else ~/.local/share;
// LocalAppData on Windows.
std::optional<std::string> local_data_folder();

// The folders the shell's path operations name. Linux: home is $HOME (else the password
// database); data and local data are $XDG_DATA_HOME (else ~/.local/share), cache
// $XDG_CACHE_HOME (~/.cache), config $XDG_CONFIG_HOME (~/.config); desktop, documents,
// downloads, pictures, music, videos, public and templates come from the XDG_*_DIR lines of
// user-dirs.dirs in the config folder (desktop falls back to ~/Desktop, the others to
// nothing); temp is $TMPDIR, else /tmp; executable is the folder holding the running program.
// Windows: the matching known folders (RoamingAppData for data and config, LocalAppData for
// local data and cache), GetTempPath for temp, the module's folder for executable.
enum class KnownFolder {
  kHome,
  kData,
  kLocalData,
  kCache,
  kConfig,
  kDesktop,
  kDocuments,
  kDownloads,
  kPictures,
  kMusic,
  kVideos,
  kPublic,
  kTemplates,
  kTemp,
  kExecutable,
};
std::optional<std::string> known_folder(KnownFolder folder);

// The process's current working folder.
std::optional<std::string> current_folder();

}  // namespace quillora::platform
