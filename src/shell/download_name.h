// Names for downloaded files: the name a download is saved under in the download folder.
//
// The server's (or the link's) suggested name is reduced to one safe file name, and a name
// that is already taken gets a number before its extension, "name (1).ext", "name (2).ext",
// so that a download never replaces an existing file.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quillora::shell {

// The file name to use for `suggested`: its last path component, without control characters,
// leading dots or surrounding blanks; "download" when nothing is left. A name is at most 232
// bytes, so that it stays within the 255 of most file systems with everything a download adds
// to it (" (9999)", ".part", ".wkdownload"); a longer one loses the end of its stem, keeping
// its extension.
std::string safe_download_name(std::string_view suggested);

// The first of `name`, "stem (1).ext", "stem (2).ext", ... for which `taken` says false. The
// extension is what follows the last dot (none for a name without one); after 9999 tries the
// number stops counting up and the caller's own check decides.
std::string free_download_name(const std::string& name,
                               const std::function<bool(const std::string&)>& taken);

}  // namespace quillora::shell
