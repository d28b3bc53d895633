/*
 * Checks that permission decisions, kept as one text line each, survive from one store to the next
 * and that doubtful content never yields a grant. Most tests write a file or call remember, then
 * compare the file's exact bytes or ask a store, often a newly made one, so that the answer has to
 * come from disk. A store merges with what the file holds when it writes, which is how two stores
 * on one path keep each other's entries. A failed save is reported while the decision stays in
 * memory. The last test takes the text format alone, without a folder.
 */
#include "shell/permission_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace quillora::shell {
namespace {

namespace fs = std::filesystem;

// An origin has no trailing slash; with one, the text no longer matches and the answer is kAsk.
constexpr const char* kSite = "https://example.com";
constexpr char kWithNul[] = "allow camera https://exa\0mple.com\n";

// A fresh folder per test, removed afterwards.
class PermissionFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps the tests' folders apart. Removing the folder first clears what a run
    // that ended before TearDown left there.
    folder_ = fs::temp_directory_path() /
              ("quillora-permissions-" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // SetUp does not create "profile", so a test starts with neither the file nor its folder.
  std::string path() const { return (folder_ / "profile" / "site-permissions").string(); }
  void write(const std::string& text) {
    fs::create_directories(fs::path(path()).parent_path());
    // The stream is a temporary: it is flushed and closed at the end of this statement, before any
    // store opens the file. Binary mode keeps "\r\n" and NUL bytes as given.
    std::ofstream(path(), std::ios::binary) << text;
  }
  // A missing file reads as an empty string, so only a comparison with non-empty text shows that
  // the file exists.
  std::string read() const {
    std::ifstream file(path(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  fs::path folder_;
};

struct FileCase {
  const char* name;
  std::optional<std::string> file;  // nothing: no file at all
  const char* origin;               // asked about
  Permission permission;
  Decision expected;
};

TEST_F(PermissionFile, AnswersFromTheFileAndAsksAgainWhenItCannotBeRead) {
  const FileCase cases[] = {
      {"missing file", std::nullopt, kSite, Permission::kCamera, Decision::kAsk},
      {"empty file", "", kSite, Permission::kCamera, Decision::kAsk},
      {"allowed", "allow camera https://example.com\n", kSite, Permission::kCamera,
       Decision::kAllow},
      {"blocked", "block geolocation https://example.com\n", kSite, Permission::kGeolocation,
       Decision::kBlock},
      {"every name",
       "allow notifications https://a.test\nallow microphone https://a.test\n"
       "allow screen https://a.test\nblock clipboard-read https://a.test\n",
       "https://a.test", Permission::kClipboardRead, Decision::kBlock},
      // Other sites and other permissions of the same site are not covered by a decision.
      {"other permission", "allow camera https://example.com\n", kSite, Permission::kMicrophone,
       Decision::kAsk},
      {"other host", "allow camera https://example.com\n", "https://example.org",
       Permission::kCamera, Decision::kAsk},
      {"other scheme", "allow camera https://example.com\n", "http://example.com",
       Permission::kCamera, Decision::kAsk},
      {"other port", "allow camera https://example.com\n", "https://example.com:8443",
       Permission::kCamera, Decision::kAsk},
      {"subdomain", "allow camera https://example.com\n", "https://www.example.com",
       Permission::kCamera, Decision::kAsk},
      {"path is no origin", "allow camera https://example.com\n", "https://example.com/",
       Permission::kCamera, Decision::kAsk},
      // Damaged files count as empty, whatever good lines they also hold.
      {"cut-off last line", "allow camera https://example.com", kSite, Permission::kCamera,
       Decision::kAsk},
      {"unknown decision", "allow camera https://example.com\nmaybe camera https://b.test\n", kSite,
       Permission::kCamera, Decision::kAsk},
      {"unknown permission", "allow camera https://example.com\nallow usb https://b.test\n", kSite,
       Permission::kCamera, Decision::kAsk},
      {"missing origin", "allow camera https://example.com\nallow camera\n", kSite,
       Permission::kCamera, Decision::kAsk},
      {"opaque origin", "allow camera https://example.com\nallow camera null\n", kSite,
       Permission::kCamera, Decision::kAsk},
      {"not an origin", "allow camera https://example.com\nallow camera example\n", kSite,
       Permission::kCamera, Decision::kAsk},
      {"extra word", "allow camera https://example.com extra\n", kSite, Permission::kCamera,
       Decision::kAsk},
      {"double blank", "allow  camera https://example.com\n", kSite, Permission::kCamera,
       Decision::kAsk},
      {"carriage return", "allow camera https://example.com\r\n", kSite, Permission::kCamera,
       Decision::kAsk},
      {"blank line", "allow camera https://example.com\n\n", kSite, Permission::kCamera,
       Decision::kAsk},
      {"upper-case decision", "ALLOW camera https://example.com\n", kSite, Permission::kCamera,
       Decision::kAsk},
      {"contradiction", "allow camera https://example.com\nblock camera https://example.com\n",
       kSite, Permission::kCamera, Decision::kAsk},
      {"binary", std::string(kWithNul, sizeof kWithNul - 1), kSite, Permission::kCamera,
       Decision::kAsk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous row's file must go, or a row without a file would be answered from it. Removing
    // a file that does not exist is no error.
    fs::remove(path());
    if (c.file) write(*c.file);
    PermissionStore store(path());
    EXPECT_EQ(store.decision(c.origin, c.permission), c.expected);
  }
}

TEST_F(PermissionFile, DecisionsSurviveANewStoreAndReplaceEachOther) {
  {
    PermissionStore store(path());  // no folder yet: the first decision creates it
    ASSERT_TRUE(store.remember(kSite, Permission::kNotifications, Decision::kAllow).ok());
    ASSERT_TRUE(store.remember(kSite, Permission::kCamera, Decision::kBlock).ok());
    ASSERT_TRUE(
        store.remember("http://127.0.0.1:8080", Permission::kNotifications, Decision::kAllow).ok());
    ASSERT_TRUE(store.remember(kSite, Permission::kCamera, Decision::kAllow).ok());
  }
  EXPECT_EQ(read(),
            "allow notifications https://example.com\n"
            "allow notifications http://127.0.0.1:8080\n"
            "allow camera https://example.com\n");
  PermissionStore again(path());
  EXPECT_EQ(again.decision(kSite, Permission::kCamera), Decision::kAllow);
  // The origins come in the order of their lines in the file.
  EXPECT_EQ(again.origins(Permission::kNotifications, Decision::kAllow),
            (std::vector<std::string>{kSite, "http://127.0.0.1:8080"}));
  EXPECT_TRUE(again.origins(Permission::kNotifications, Decision::kBlock).empty());

  // Forgetting takes the line out.
  ASSERT_TRUE(again.remember(kSite, Permission::kCamera, Decision::kAsk).ok());
  // A new store has only the file to go by, so kAsk here means the line is gone from disk and not
  // just from the memory of the store above.
  EXPECT_EQ(PermissionStore(path()).decision(kSite, Permission::kCamera), Decision::kAsk);
  EXPECT_FALSE(fs::exists(path() + ".new"));
}

TEST_F(PermissionFile, ADamagedFileIsReplacedByTheNextDecision) {
  write("allow camera https://old.test\ngarbage\n");
  PermissionStore store(path());
  EXPECT_EQ(store.decision("https://old.test", Permission::kCamera), Decision::kAsk);
  ASSERT_TRUE(store.remember(kSite, Permission::kGeolocation, Decision::kBlock).ok());
  // The readable line for old.test is not rescued: the new text starts from an empty set of
  // decisions.
  EXPECT_EQ(read(), "block geolocation https://example.com\n");
}

TEST_F(PermissionFile, OriginsThatCannotBeOneWordAreRefused) {
  PermissionStore store(path());
  for (const char* origin :
       {"null", "", "https://", "://x", "https://a b", "https://a\nallow", "example.com"}) {
    SCOPED_TRACE(origin);
    auto result = store.remember(origin, Permission::kCamera, Decision::kAllow);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), std::string("cannot remember a decision for ") + origin);
  }
  // The refusal comes before any writing, so not even an empty file appears.
  EXPECT_FALSE(fs::exists(path()));
}

TEST_F(PermissionFile, AFileThatCannotBeWrittenIsReportedAndTheDecisionStillHolds) {
  // The profile "folder" is a plain file: nothing can be written below it.
  std::ofstream(folder_ / "profile") << "not a folder";
  PermissionStore store(path());
  auto result = store.remember(kSite, Permission::kCamera, Decision::kAllow);
  ASSERT_FALSE(result.ok());
  // The lock file is opened before the permission file is touched, so its path is the one
  // reported. The text and number are those of ENOTDIR on Linux.
  EXPECT_EQ(result.error(), "cannot lock " + path() + ".lock: Not a directory (os error 20)");
  // The failed result speaks only of saving; this store goes on answering with the decision.
  EXPECT_EQ(store.decision(kSite, Permission::kCamera), Decision::kAllow);
}

TEST_F(PermissionFile, StoresSharingTheFileKeepEachOthersDecisions) {
  // Two instances of the program, both started before either decided anything.
  PermissionStore first(path());
  PermissionStore second(path());
  ASSERT_TRUE(first.remember(kSite, Permission::kGeolocation, Decision::kBlock).ok());
  // The second store was made when no file existed, so it must read the file again here. Writing
  // only what it remembers would erase the first store's geolocation line.
  ASSERT_TRUE(second.remember(kSite, Permission::kNotifications, Decision::kAllow).ok());
  // The same decision made again by the first replaces the second's.
  ASSERT_TRUE(first.remember(kSite, Permission::kNotifications, Decision::kBlock).ok());
  EXPECT_EQ(read(),
            "block geolocation https://example.com\n"
            "block notifications https://example.com\n");
  // Each knows what the file said when it last wrote.
  EXPECT_EQ(second.decision(kSite, Permission::kGeolocation), Decision::kBlock);
  EXPECT_EQ(first.decision(kSite, Permission::kNotifications), Decision::kBlock);
  // Only the file and its lock stay: every temporary name was renamed away.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(path()).parent_path())) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"site-permissions", "site-permissions.lock"}));
}

TEST_F(PermissionFile, WithoutAPathDecisionsLastOnlyAsLongAsTheStore) {
  PermissionStore store("");
  ASSERT_TRUE(store.remember(kSite, Permission::kScreen, Decision::kBlock).ok());
  EXPECT_EQ(store.decision(kSite, Permission::kScreen), Decision::kBlock);
  // This is another store, which shows that pathless stores share nothing within the process.
  EXPECT_EQ(PermissionStore("").decision(kSite, Permission::kScreen), Decision::kAsk);
}

TEST(PermissionFileText, FormatsWhatItParses) {
  // The IPv6 origin contains colons and brackets, which must pass through as part of a single
  // word.
  const std::vector<PermissionEntry> entries = {
      {"https://example.com", Permission::kScreen, Decision::kAllow},
      {"http://[::1]:8080", Permission::kClipboardRead, Decision::kBlock},
  };
  const std::string text = format_permission_file(entries);
  EXPECT_EQ(text, "allow screen https://example.com\nblock clipboard-read http://[::1]:8080\n");
  EXPECT_EQ(parse_permission_file(text), entries);
}

}  // namespace
}  // namespace quillora::shell
