/*
 * Checks the path functions as plain string rules, under both the POSIX and the Windows style,
 * without touching a file system. Each test walks a table of rows and passes the row's style
 * explicitly, so both rule sets run on every platform. A failing row is reported with its style
 * and input, and the rest of the table still runs.
 */
#include "shell/families/path_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillora::shell::families {
namespace {

constexpr PathStyle kPosix = PathStyle::kPosix;
constexpr PathStyle kWindows = PathStyle::kWindows;

// Tests that expect a bool pair this with the bool and leave expected empty; there the string is
// not compared.
struct OneCase {
  PathStyle style;
  std::string path;
  std::string expected;
};

std::string style_name(PathStyle style) { return style == kPosix ? "posix" : "windows"; }

TEST(PathRules, Normalize) {
  // A ".." cancels the name before it. With no name left it is kept in a relative path ("a/../.."
  // gives "..") and dropped at a root ("/../a" gives "/a"). "C:a\..\.." has a drive but no root,
  // so its spare ".." survives as "C:..". A share such as "\\server\share\" acts as a root and
  // keeps its trailing separator.
  const std::vector<OneCase> cases = {
      {kPosix, "", "."},
      {kPosix, "/", "/"},
      {kPosix, "//a//b/", "/a/b"},
      {kPosix, "a/./b/../c", "a/c"},
      {kPosix, "../../a", "../../a"},
      {kPosix, "a/../..", ".."},
      {kPosix, "/../a", "/a"},
      {kPosix, "a\\b", "a\\b"},  // a backslash is an ordinary character
      {kWindows, "C:/a/./b/..\\c", "C:\\a\\c"},
      {kWindows, "C:\\..\\a", "C:\\a"},
      {kWindows, "C:a\\..\\..", "C:.."},
      {kWindows, "\\\\server\\share\\x\\..", "\\\\server\\share\\"},
      {kWindows, "//server/share/x", "\\\\server\\share\\x"},
      {kWindows, "\\\\?\\C:\\a\\..\\b", "\\\\?\\C:\\a\\..\\b"},  // verbatim: ".." is a name
      {kWindows, "\\\\.\\COM1", "\\\\.\\COM1\\"},  // a device, like a share, is a root
      {kWindows, "\\a\\b\\", "\\a\\b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(paths::normalize(c.path, c.style), c.expected)
        << style_name(c.style) << " \"" << c.path << "\"";
  }
}

TEST(PathRules, BasenameDirnameExtname) {
  struct Case {
    PathStyle style;
    std::string path;
    std::string ext;
    std::string basename;
    std::string dirname;
    std::string extname;
  };
  // The ext argument may come with or without its dot, and one that doesn't match leaves the name
  // whole. A leading dot starts a name, not an extension, so ".profile" has an empty extname, and
  // "archive.tar.gz" yields just the last part, "gz". A trailing separator is ignored: "/a/b/" has
  // the basename "b" and the dirname "/a".
  const std::vector<Case> cases = {
      {kPosix, "/a/b/report.txt", "", "report.txt", "/a/b", "txt"},
      {kPosix, "/a/b/report.txt", "txt", "report", "/a/b", "txt"},
      {kPosix, "/a/b/report.txt", ".txt", "report", "/a/b", "txt"},
      {kPosix, "/a/b/report.txt", "md", "report.txt", "/a/b", "txt"},
      {kPosix, "/a/.txt", "txt", ".txt", "/a", ""},  // nothing would be left
      {kPosix, "/a/.profile", "", ".profile", "/a", ""},
      {kPosix, "archive.tar.gz", "", "archive.tar.gz", ".", "gz"},
      {kPosix, "/a/b/", "", "b", "/a", ""},
      {kPosix, "/", "", "", "/", ""},
      {kPosix, "", "", "", ".", ""},
      {kWindows, "C:\\Users\\ada\\notes.md", "md", "notes", "C:\\Users\\ada", "md"},
      {kWindows, "C:/Users/ada/", "", "ada", "C:\\Users", ""},
      {kWindows, "C:\\", "", "", "C:\\", ""},
      {kWindows, "C:x.txt", "", "x.txt", "C:", "txt"},
      {kWindows, "\\\\server\\share\\f.bin", "", "f.bin", "\\\\server\\share\\", "bin"},
  };
  for (const auto& c : cases) {
    // The three checks below share one row, so the trace names the row for whichever of them
    // fails.
    SCOPED_TRACE(style_name(c.style) + " \"" + c.path + "\" ext \"" + c.ext + "\"");
    EXPECT_EQ(paths::basename(c.path, c.ext, c.style), c.basename);
    EXPECT_EQ(paths::dirname(c.path, c.style), c.dirname);
    EXPECT_EQ(paths::extname(c.path, c.style), c.extname);
  }
}

TEST(PathRules, IsAbsolute) {
  // Under Windows rules a path needs both a drive or share and a root. "C:x" lacks the root and
  // "\x" lacks the drive, so neither is absolute. Under POSIX rules "C:\x" is an ordinary relative
  // name.
  const std::vector<std::pair<OneCase, bool>> cases = {
      {{kPosix, "/", ""}, true},
      {{kPosix, "/etc", ""}, true},
      {{kPosix, "etc", ""}, false},
      {{kPosix, "", ""}, false},
      {{kPosix, "C:\\x", ""}, false},
      {{kWindows, "C:\\x", ""}, true},
      {{kWindows, "c:/x", ""}, true},
      {{kWindows, "C:x", ""}, false},
      {{kWindows, "\\x", ""}, false},
      {{kWindows, "/x", ""}, false},
      {{kWindows, "\\\\server\\share", ""}, true},
      {{kWindows, "\\\\?\\C:\\x", ""}, true},
      {{kWindows, "\\\\.\\pipe\\x", ""}, true},
  };
  for (const auto& [c, expected] : cases) {
    EXPECT_EQ(paths::is_absolute(c.path, c.style), expected)
        << style_name(c.style) << " \"" << c.path << "\"";
  }
}

TEST(PathRules, JoinAndResolve) {
  struct Case {
    PathStyle style;
    std::vector<std::string> segments;
    std::string joined;
    std::string resolved;  // from base "/work" or "C:\work"
  };
  // An absolute segment discards what came before it, and an empty one adds nothing. join keeps a
  // leading ".." it can't cancel, while resolve stops at the root: "../.." from "/work" gives "/".
  // A rooted "\x" takes the drive of the base and becomes "C:\x". "C:a" continues from the base
  // because the drives match, but "D:a" names another drive and starts at its root, "D:\a".
  const std::vector<Case> cases = {
      {kPosix, {}, ".", "/work"},
      {kPosix, {"a", "b/c", "..", "d"}, "a/b/d", "/work/a/b/d"},
      {kPosix, {"a", "", "b"}, "a/b", "/work/a/b"},
      {kPosix, {"a", "/etc", "x"}, "/etc/x", "/etc/x"},
      {kPosix, {"../.."}, "../..", "/"},
      {kWindows, {"a", "b"}, "a\\b", "C:\\work\\a\\b"},
      {kWindows, {"a", "D:\\x"}, "D:\\x", "D:\\x"},
      {kWindows, {"a", "\\x"}, "\\x", "C:\\x"},
      {kWindows, {"C:a", "b"}, "C:a\\b", "C:\\work\\a\\b"},
      {kWindows, {"D:a"}, "D:a", "D:\\a"},
      {kWindows, {"x", "\\\\srv\\sh\\y"}, "\\\\srv\\sh\\y", "\\\\srv\\sh\\y"},
  };
  for (const auto& c : cases) {
    std::string trace = style_name(c.style);
    for (const auto& s : c.segments) trace += " \"" + s + "\"";
    SCOPED_TRACE(trace);
    EXPECT_EQ(paths::join(c.segments, c.style), c.joined);
    EXPECT_EQ(paths::resolve(c.style == kPosix ? "/work" : "C:\\work", c.segments, c.style),
              c.resolved);
  }
}

TEST(PathRules, LeavesBase) {
  // What counts is the lowest point reached: "a/../b" returns to the base and goes down again, so
  // it stays, while "a/../../b" passes above the base on the way. A path with a drive, share or
  // root of its own leaves without any "..".
  const std::vector<std::pair<OneCase, bool>> cases = {
      {{kPosix, "", ""}, false},
      {{kPosix, "notes/today.txt", ""}, false},
      {{kPosix, "a/../b", ""}, false},
      {{kPosix, "./a/./", ""}, false},
      {{kPosix, "..", ""}, true},
      {{kPosix, "a/../../b", ""}, true},
      {{kPosix, "/etc/passwd", ""}, true},
      {{kPosix, "a/..\\..", ""}, false},  // one name with a backslash in it
      {{kWindows, "a\\b", ""}, false},
      {{kWindows, "a\\..\\..\\b", ""}, true},
      {{kWindows, "a/../../b", ""}, true},
      {{kWindows, "C:\\x", ""}, true},
      {{kWindows, "C:x", ""}, true},  // relative to drive C's current folder, not to the base
      {{kWindows, "\\x", ""}, true},
      {{kWindows, "\\\\server\\share", ""}, true},
      {{kWindows, "\\\\?\\C:\\x", ""}, true},
  };
  for (const auto& [c, expected] : cases) {
    EXPECT_EQ(paths::leaves_base(c.path, c.style), expected)
        << style_name(c.style) << " \"" << c.path << "\"";
  }
}

}  // namespace
}  // namespace quillora::shell::families
