// Lexical path operations under the rules of one platform.
//
// Nothing here touches the file system: paths are taken apart and put together as text. The
// rules are a parameter, so both sets are available (and tested) on every build; the path
// family uses the rules of the platform it runs on (native_path_style()).
//
// POSIX: "/" is the only separator and a path is absolute when it starts with one.
// Windows: "\" and "/" both separate (output uses "\"); a path may start with a prefix: a
// drive ("C:"), a UNC share ("\\server\share"), a verbatim prefix ("\\?\C:",
// "\\?\UNC\server\share", "\\?\name") or a device ("\\.\name"). A path is absolute when it has a
// prefix and a root separator ("C:\x", any UNC, verbatim or device path); "C:x" (relative to the
// current folder of drive C) and "\x" (relative to the current drive) are not. After a verbatim
// prefix only "\" separates and "." and ".." are ordinary names, as the system reads them.
//
// Thread-safe: pure functions.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quillora::shell::families {

enum class PathStyle { kPosix, kWindows };

// The rules of the platform this program was built for.
PathStyle native_path_style();

namespace paths {

// The last component ("" for a root or an empty path). When `extension` is not empty and the
// name ends with it (a leading "." is implied: "txt" and ".txt" are the same), the extension is
// removed, unless that would leave nothing.
std::string basename(std::string_view path, std::string_view extension, PathStyle style);

// The path without its last component: "." when nothing is left, the root itself for a root.
std::string dirname(std::string_view path, PathStyle style);

// The text after the last "." of the last component, without the dot; "" when there is none or
// when the only dot starts the name (".profile").
std::string extname(std::string_view path, PathStyle style);

bool is_absolute(std::string_view path, PathStyle style);

// Removes "." components, empty components and trailing separators, and folds ".." into the
// component before it. A ".." at the root is dropped; leading ".." of a relative path stay.
// An empty result is ".".
std::string normalize(std::string_view path, PathStyle style);

// Joins the segments in order and normalizes the result. An absolute segment starts over; on
// Windows a segment with another prefix starts over too, and a segment rooted at "\" keeps the
// prefix so far. Empty segments are skipped; no segments give ".".
std::string join(std::span<const std::string> segments, PathStyle style);

// join() of `base` and the segments, made absolute: `base` must be absolute (the current
// folder, say). On Windows a result still relative to a drive ("D:x") is rooted ("D:\x").
std::string resolve(std::string_view base, std::span<const std::string> segments, PathStyle style);

// Whether `relative`, joined onto a folder, could name something outside that folder: it is
// absolute, has a root or a prefix ("\\x", "C:x", "\\?\..."), or climbs above its start with
// "..". The test is on the text only; links inside the folder are not followed.
bool leaves_base(std::string_view relative, PathStyle style);

}  // namespace paths
}  // namespace quillora::shell::families
