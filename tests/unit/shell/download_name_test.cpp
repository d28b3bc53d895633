/*
 * Checks how a name suggested for a download becomes a single file name, and how that name is
 * numbered when it is taken. safe_download_name() is tested on plain texts, with its length limit;
 * free_download_name() gets a callback that says which names exist, so no test touches the file
 * system.
 */
#include "shell/download_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quillora::shell {
namespace {

TEST(DownloadName, SuggestedNamesBecomeOneSafeFileName) {
  struct Case {
    const char* suggested;
    const char* expected;
  };
  // Both kinds of slash separate folders, and only the last part is kept. Leading dots, outer
  // spaces, a final dot and control characters go; if nothing remains, the name is "download".
  const Case cases[] = {
      {"report.pdf", "report.pdf"},
      {"Résumé 2026.docx", "Résumé 2026.docx"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"C:\\Users\\x\\evil.exe", "evil.exe"},
      {"folder/", "download"},
      {"", "download"},
      {"..", "download"},
      {"...", "download"},
      {"  spaced.txt  ", "spaced.txt"},
      {"trailing.", "trailing"},
      {"tab\tand\nnewline\x7f.txt", "tabandnewline.txt"},
      {".hidden", "hidden"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suggested);
    EXPECT_EQ(safe_download_name(c.suggested), c.expected);
  }
}

TEST(DownloadName, LongNamesAreCutOnACharacterBoundary) {
  std::string long_name;
  for (int i = 0; i < 200; ++i) long_name += "é";  // two bytes each
  std::string safe = safe_download_name(long_name);
  // 400 bytes are cut to 232, which is 116 whole two-byte characters.
  EXPECT_EQ(safe.size(), 232u);
  EXPECT_EQ(safe, long_name.substr(0, safe.size()));
}

TEST(DownloadName, LongNamesLeaveRoomForWhatADownloadAddsAndKeepTheirExtension) {
  struct Case {
    std::string suggested;
    std::string expected;
  };
  const std::string e = "é";
  auto repeat = [](const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
  };
  // The limit of 232 includes the extension, so ".txt" leaves 228 bytes for the stem, or 114
  // two-byte characters.
  const Case cases[] = {
      {repeat("a", 232), repeat("a", 232)},
      {repeat("a", 228) + ".txt", repeat("a", 228) + ".txt"},
      {repeat("a", 235) + ".txt", repeat("a", 228) + ".txt"},
      // The stem is cut between characters, never inside one.
      {repeat(e, 150) + ".pdf", repeat(e, 114) + ".pdf"},
      // An extension longer than an extension is cut with the rest.
      {"x." + repeat("b", 300), "x." + repeat("b", 230)},
      {repeat("a", 300), repeat("a", 232)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suggested);
    const std::string safe = safe_download_name(c.suggested);
    EXPECT_EQ(safe, c.expected);
    // The longest name the download passes through still fits a 255-byte file name.
    EXPECT_LE(safe.size() + std::string(" (9999)").size() + std::string(".part.wkdownload").size(),
              255u);
  }
}

TEST(DownloadName, TakenNamesGetTheFirstFreeNumberBeforeTheExtension) {
  struct Case {
    const char* name;
    std::set<std::string> taken;
    const char* expected;
  };
  // The number goes before the last dot, or at the end if there is none. The lowest free number
  // wins, even when a higher one is taken.
  const Case cases[] = {
      {"report.pdf", {}, "report.pdf"},
      {"report.pdf", {"report.pdf"}, "report (1).pdf"},
      {"report.pdf", {"report.pdf", "report (1).pdf"}, "report (2).pdf"},
      {"report.pdf", {"report.pdf", "report (2).pdf"}, "report (1).pdf"},
      {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar (1).gz"},
      {"README", {"README"}, "README (1)"},
      {"dots.in.name", {"dots.in.name"}, "dots.in (1).name"},
      {"other.pdf", {"report.pdf"}, "other.pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        free_download_name(c.name, [&](const std::string& n) { return c.taken.count(n) > 0; }),
        c.expected);
  }
}

// The plain name and the numbers 1 to 9999 make 10000 questions. The last name is then returned
// although it is taken, so a result is not proof that the name is free.
TEST(DownloadName, StopsCountingWhenEveryNumberIsTaken) {
  int asked = 0;
  std::string last = free_download_name("x.txt", [&](const std::string&) {
    ++asked;
    return true;
  });
  EXPECT_EQ(last, "x (9999).txt");
  EXPECT_EQ(asked, 10000);
}

}  // namespace
}  // namespace quillora::shell
