/*
 * Works on paths purely as text, under POSIX or Windows rules chosen by the caller. Each operation
 * parses the text into prefix, root flag and components, edits those, and assembles a string
 * again, which also collapses repeated separators and writes the style's own one. join ends in
 * normalize, and resolve builds on join. Components are views into the parsed text, so that text
 * must live until the result is assembled.
 */
#include "shell/families/path_rules.h"

#include <vector>

#include "common/ascii.h"

namespace quillora::shell::families::paths {
namespace {

// A path taken apart: its prefix (Windows only, written with "\"), whether a root separator
// follows it, and its non-empty components. Components point into the text taken apart.
struct Parsed {
  std::string prefix;
  // Kept apart from the prefix because "C:x" has a drive but no root, while "\x" has a root but no
  // drive.
  bool rooted = false;
  bool verbatim = false;  // "\\?\": only "\" separates, "." and ".." are names
  std::vector<std::string_view> parts;
};

bool is_separator(char c, PathStyle style, bool verbatim = false) {
  if (style == PathStyle::kPosix) return c == '/';
  return c == '\\' || (c == '/' && !verbatim);
}

char separator(PathStyle style) { return style == PathStyle::kPosix ? '/' : '\\'; }

// Reads one component starting at `at` (up to the next separator) and moves past it.
std::string_view take_component(std::string_view path, std::size_t& at, PathStyle style,
                                bool verbatim) {
  // Yields an empty view when `at` already stands on a separator; the server and share reading
  // below depends on that.
  std::size_t start = at;
  while (at < path.size() && !is_separator(path[at], style, verbatim)) ++at;
  return path.substr(start, at - start);
}

void skip_separators(std::string_view path, std::size_t& at, PathStyle style, bool verbatim) {
  while (at < path.size() && is_separator(path[at], style, verbatim)) ++at;
}

// Reads the prefix of a Windows path and returns where the rest begins.
std::size_t parse_windows_prefix(std::string_view path, Parsed& out) {
  const PathStyle style = PathStyle::kWindows;
  auto sep = [&](std::size_t i) { return i < path.size() && is_separator(path[i], style); };
  std::size_t at = 0;

  if (path.starts_with("\\\\?\\")) {
    // Verbatim: "\\?\UNC\server\share", "\\?\C:" or "\\?\name".
    out.verbatim = true;
    out.rooted = true;
    // Skips the four characters of the verbatim marker.
    at = 4;
    std::string_view rest = path.substr(at);
    // "UNC" counts only as a whole component, in either case; a name such as "UNCLE" goes on to
    // the branches below.
    if (rest.size() >= 3 && ascii_lower(rest[0]) == 'u' && ascii_lower(rest[1]) == 'n' &&
        ascii_lower(rest[2]) == 'c' && (rest.size() == 3 || rest[3] == '\\')) {
      at += 3;
      out.prefix = "\\\\?\\" + std::string(rest.substr(0, 3));
      for (int piece = 0; piece < 2 && at < path.size(); ++piece) {
        // Each round starts on a "\": the test above ensured the first, and take_component stops
        // at the next.
        ++at;  // the "\" before server and share
        out.prefix += '\\';
        out.prefix += take_component(path, at, style, true);
      }
    } else if (rest.size() >= 2 && is_ascii_letter(rest[0]) && rest[1] == ':') {
      out.prefix = "\\\\?\\" + std::string(rest.substr(0, 2));
      at += 2;
    } else {
      out.prefix = "\\\\?\\" + std::string(take_component(path, at, style, true));
    }
    skip_separators(path, at, style, true);
    return at;
  }

  // Exactly two leading separators open a device or UNC path. With three, the text falls through
  // to the ordinary rule and is merely rooted.
  if (sep(0) && sep(1) && path.size() > 2 && !sep(2)) {
    if ((path[2] == '.' || path[2] == '?') && sep(3)) {
      // A device path, "\\.\name" (or "//?/name", which the system reads the same way).
      at = 4;
      // Written with "\" whatever the input used, so "//?/name" gets the prefix "\\?\name".
      // `verbatim` stays false here, so normalize still folds "..".
      out.prefix = std::string("\\\\") + path[2] + "\\";
      out.prefix += take_component(path, at, style, false);
    } else {
      // UNC: "\\server\share".
      at = 2;
      out.prefix = "\\\\";
      out.prefix += take_component(path, at, style, false);
      if (sep(at)) {
        ++at;
        std::string_view share = take_component(path, at, style, false);
        // In "\\server\\x" the share is empty, so the prefix stays "\\server" and "x" becomes the
        // first component.
        if (!share.empty()) {
          out.prefix += '\\';
          out.prefix += share;
        }
      }
    }
    // A share is rooted even with nothing after it, so "\\server\share" is assembled with a
    // trailing separator.
    out.rooted = true;
    skip_separators(path, at, style, false);
    return at;
  }

  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') {
    out.prefix = std::string(path.substr(0, 2));
    at = 2;
  }
  out.rooted = sep(at);
  skip_separators(path, at, style, false);
  return at;
}

Parsed parse(std::string_view path, PathStyle style) {
  Parsed out;
  std::size_t at = 0;
  if (style == PathStyle::kWindows) {
    at = parse_windows_prefix(path, out);
  } else {
    out.rooted = !path.empty() && path[0] == '/';
  }
  // Separators are skipped before each component, so none is empty: "a//b/" gives "a" and "b".
  while (at < path.size()) {
    skip_separators(path, at, style, out.verbatim);
    if (at >= path.size()) break;
    out.parts.push_back(take_component(path, at, style, out.verbatim));
  }
  return out;
}

std::string root_text(const Parsed& parsed, PathStyle style) {
  std::string text = parsed.prefix;
  if (parsed.rooted) text += separator(style);
  return text;
}

// `part_count` must not exceed the number of parts; dirname passes one less to drop the last.
std::string assemble(const Parsed& parsed, std::size_t part_count, PathStyle style) {
  std::string text = root_text(parsed, style);
  for (std::size_t i = 0; i < part_count; ++i) {
    // No separator goes before the first component, since root_text has written the root if there
    // is one. This keeps "C:x" from turning into "C:\x".
    if (i > 0) text += separator(style);
    text += parsed.parts[i];
  }
  return text.empty() ? std::string(".") : text;
}

std::string assemble(const Parsed& parsed, PathStyle style) {
  return assemble(parsed, parsed.parts.size(), style);
}

bool is_plain_drive(const std::string& prefix) {
  return prefix.size() == 2 && is_ascii_letter(prefix[0]) && prefix[1] == ':';
}

// Drive letters compare without case, so "c:" matches "C:". Share, device and empty prefixes never
// match, not even themselves.
bool same_drive(const std::string& a, const std::string& b) {
  return is_plain_drive(a) && is_plain_drive(b) && ascii_lower(a[0]) == ascii_lower(b[0]);
}

std::string name_of(std::string_view path, PathStyle style) {
  Parsed parsed = parse(path, style);
  return parsed.parts.empty() ? std::string() : std::string(parsed.parts.back());
}

}  // namespace

std::string basename(std::string_view path, std::string_view extension, PathStyle style) {
  std::string name = name_of(path, style);
  if (extension.empty()) return name;
  std::string suffix =
      extension.starts_with('.') ? std::string(extension) : "." + std::string(extension);
  // The name must be longer than the suffix, so it never becomes empty: with "txt", "a.txt" gives
  // "a" but ".txt" stays whole.
  if (name.size() > suffix.size() && name.ends_with(suffix)) {
    name.resize(name.size() - suffix.size());
  }
  return name;
}

std::string dirname(std::string_view path, PathStyle style) {
  Parsed parsed = parse(path, style);
  // A bare root or drive is its own parent: "/" gives "/". A single relative name such as "a"
  // gives "." through assemble.
  if (parsed.parts.empty()) return assemble(parsed, style);
  return assemble(parsed, parsed.parts.size() - 1, style);
}

std::string extname(std::string_view path, PathStyle style) {
  std::string name = name_of(path, style);
  std::size_t dot = name.rfind('.');
  // A leading dot marks a name, not an extension: ".profile" gives nothing, while "a.tar.gz" gives
  // "gz".
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

bool is_absolute(std::string_view path, PathStyle style) {
  Parsed parsed = parse(path, style);
  if (style == PathStyle::kPosix) return parsed.rooted;
  // Windows needs both halves: "C:x" depends on the drive's current folder and "\x" on the current
  // drive.
  return !parsed.prefix.empty() && parsed.rooted;
}

std::string normalize(std::string_view path, PathStyle style) {
  Parsed parsed = parse(path, style);
  // In a verbatim path "." and ".." are ordinary names, so nothing may be folded.
  if (parsed.verbatim) return assemble(parsed, style);
  std::vector<std::string_view> kept;
  for (std::string_view part : parsed.parts) {
    if (part == ".") continue;
    if (part == "..") {
      // A kept ".." cannot be cancelled by the next one: "a/../../b" becomes "../b", and "../../b"
      // stays as it is.
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
        continue;
      }
      // Above the root there is nothing: the system stays at the root.
      if (parsed.rooted) continue;
    }
    kept.push_back(part);
  }
  parsed.parts = std::move(kept);
  return assemble(parsed, style);
}

std::string join(std::span<const std::string> segments, PathStyle style) {
  Parsed joined;
  for (const std::string& segment : segments) {
    if (segment.empty()) continue;
    Parsed next = parse(segment, style);
    bool append = false;
    if (style == PathStyle::kPosix || next.prefix.empty()) {
      append = !next.rooted;
    } else {
      // "C:x" continues a path on drive C; any other prefix starts a new path.
      append = !next.rooted && same_drive(joined.prefix, next.prefix);
    }
    if (append) {
      // The views point into the caller's segments, not into `next`, so they stay valid after this
      // round.
      joined.parts.insert(joined.parts.end(), next.parts.begin(), next.parts.end());
    } else if (style == PathStyle::kWindows && next.prefix.empty()) {
      // "\x" is rooted on the drive or share joined so far.
      joined.rooted = true;
      // The prefix is left alone: "C:\a" followed by "\b" gives "C:\b".
      joined.parts = std::move(next.parts);
    } else {
      // An absolute segment discards all before it: on POSIX "a", "/b", "c" gives "/b/c".
      joined = std::move(next);
    }
  }
  return normalize(assemble(joined, style), style);
}

std::string resolve(std::string_view base, std::span<const std::string> segments, PathStyle style) {
  std::vector<std::string> all;
  all.reserve(segments.size() + 1);
  // The base goes first, so a later absolute segment replaces it and a relative one extends it.
  all.emplace_back(base);
  all.insert(all.end(), segments.begin(), segments.end());
  std::string joined = join(all, style);
  if (style == PathStyle::kWindows) {
    Parsed parsed = parse(joined, style);
    // A drive without a root would still depend on that drive's current folder, so "C:x" becomes
    // "C:\x".
    if (!parsed.prefix.empty() && !parsed.rooted) {
      parsed.rooted = true;
      return assemble(parsed, style);
    }
  }
  return joined;
}

bool leaves_base(std::string_view relative, PathStyle style) {
  Parsed parsed = parse(relative, style);
  // Also refuses "C:x" and "\x", which is_absolute does not count as absolute but which join would
  // not simply append to any base.
  if (parsed.rooted || !parsed.prefix.empty()) return true;
  std::size_t depth = 0;
  for (std::string_view part : parsed.parts) {
    if (part == ".") continue;
    if (part == "..") {
      // Checked at each step, not at the end: "a/../b" stays inside, while "../a" is refused at
      // once although its final depth would be 0.
      if (depth == 0) return true;
      --depth;
    } else {
      ++depth;
    }
  }
  return false;
}

}  // namespace quillora::shell::families::paths
