/*
 * Drives the path command family with fake calls and checks the exact values and error texts that
 * come back. The PathFamily tests send an operation name and JSON arguments through call() and
 * read the Reply, so argument decoding and path handling are tested together, against POSIX
 * results. The ResolveDirectory tests skip the family and call resolve_directory itself with a
 * fixed folder lookup and an explicit path style, which lets the Windows rules be tested on a
 * POSIX system too.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "shell/families/families.h"
#include "shell/families/path_family.h"

namespace quillora::shell::testing {
namespace {

using nlohmann::json;

class PathFamily : public ::testing::Test {
 protected:
  FakeContext context;
  // The family is made from context, so context has to stay declared first: members are
  // initialised in declaration order and destroyed in reverse, which keeps the context alive for
  // as long as the family exists.
  std::unique_ptr<bridge::CommandFamily> family = make_path_family(context);
};

TEST_F(PathFamily, AnswersEachOperationUnderThePlatformsRules) {
  struct Case {
    std::string operation;
    json args;
    json expected;
  };
  // For normalize, "/a/./b/../c/" drops ".", lets ".." cancel "b" and loses the trailing slash,
  // which leaves "/a/c". A null ext counts as no ext, while "txt" takes the dot away with it, so
  // "c.txt" becomes "c".
  const std::vector<Case> cases = {
      {"basename", {{"path", "/a/b/c.txt"}}, "c.txt"},
      {"basename", {{"path", "/a/b/c.txt"}, {"ext", "txt"}}, "c"},
      {"basename", {{"path", "/a/b/c.txt"}, {"ext", nullptr}}, "c.txt"},
      {"dirname", {{"path", "/a/b/c.txt"}}, "/a/b"},
      {"extname", {{"path", "/a/b/c.txt"}}, "txt"},
      {"extname", {{"path", "/a/b/c"}}, ""},
      {"is_absolute", {{"path", "/a"}}, true},
      {"is_absolute", {{"path", "a"}}, false},
      {"join", {{"paths", {"a", "b", "../c"}}}, "a/c"},
      {"normalize", {{"path", "/a/./b/../c/"}}, "/a/c"},
      {"resolve", {{"paths", {"/x", "y", ".."}}}, "/x"},
  };
  for (const auto& c : cases) {
    Reply reply = call(*family, c.operation, c.args);
    // A call without an answer has no value to compare, so it ends the test here. The checks after
    // it let the remaining cases run.
    ASSERT_TRUE(reply.answered) << c.operation << " " << c.args.dump();
    EXPECT_FALSE(reply.is_error) << c.operation << " " << c.args.dump() << ": " << reply.error();
    EXPECT_EQ(reply.value, c.expected) << c.operation << " " << c.args.dump();
  }
}

TEST_F(PathFamily, ResolveStartsFromTheCurrentFolder) {
  // The current folder can differ from run to run, so only the two ends of the result are checked:
  // a leading slash and "/sub" as the last part.
  Reply reply = call(*family, "resolve", {{"paths", {"sub"}}});
  ASSERT_FALSE(reply.is_error) << reply.error();
  std::string resolved = reply.value.get<std::string>();
  EXPECT_TRUE(resolved.starts_with("/")) << resolved;
  EXPECT_TRUE(resolved.ends_with("/sub")) << resolved;
}

TEST_F(PathFamily, BadArgumentsGetTheDecodingTexts) {
  struct Case {
    std::string operation;
    json args;
    std::string error;
  };
  // Each text names the argument and the command before the reason. For an array the reason is
  // about the bad element: {"a", 1} is refused for the integer 1, not for the array. The NUL cases
  // give std::string an explicit length, because construction from a plain literal stops at the
  // first NUL and would send "a" or an empty string instead.
  const std::vector<Case> cases = {
      {"basename", json::object(),
       "invalid args `path` for command `basename`: command basename missing required key path"},
      {"dirname",
       {{"path", 5}},
       "invalid args `path` for command `dirname`: invalid type: integer `5`, expected a "
       "borrowed string"},
      {"basename",
       {{"path", "a"}, {"ext", true}},
       "invalid args `ext` for command `basename`: invalid type: boolean `true`, expected a "
       "string"},
      {"join",
       {{"paths", "a/b"}},
       "invalid args `paths` for command `join`: invalid type: string \"a/b\", expected a "
       "sequence"},
      {"join",
       {{"paths", {"a", 1}}},
       "invalid args `paths` for command `join`: invalid type: integer `1`, expected a string"},
      {"normalize",
       {{"path", std::string("a\0b", 3)}},
       "invalid args `path` for command `normalize`: a path cannot contain a NUL character"},
      {"resolve",
       {{"paths", {std::string("\0", 1)}}},
       "invalid args `paths` for command `resolve`: a path cannot contain a NUL character"},
  };
  for (const auto& c : cases) {
    Reply reply = call(*family, c.operation, c.args);
    ASSERT_TRUE(reply.is_error) << c.operation << " " << c.args.dump();
    EXPECT_EQ(reply.error(), c.error);
  }
  // A raw byte payload has no keys to look up, and the error says so instead of reporting a
  // missing key.
  Reply bytes = call_with_bytes(*family, "is_absolute", {1, 2});
  EXPECT_EQ(bytes.error(),
            "invalid args `path` for command `is_absolute`: command is_absolute expected a value "
            "for key path but the IPC call used a bytes payload");
}

// resolve_directory with a fixed folder table, under both rule sets.
class ResolveDirectory : public ::testing::Test {
 protected:
  // Turns the value-or-error result of resolve_directory into a Reply, so these tests can read
  // value and error() just as the family tests do.
  Reply run(const json& args, families::PathStyle style) {
    // Dumping and parsing again gives the request the JSON a parser would produce; a literal 3,
    // for example, arrives as an unsigned number.
    bridge::Invocation invocation = make_invocation(
        "plugin:path|resolve_directory", bridge::BridgeBody::from_json(json::parse(args.dump())),
        nullptr, std::make_shared<FakePage>("main"));
    bool posix = style == families::PathStyle::kPosix;
    // Only the data folder is known here. Every other folder yields nullopt, which is what the
    // "documents" case below relies on.
    auto lookup = [posix](platform::KnownFolder folder) -> std::optional<std::string> {
      if (folder == platform::KnownFolder::kData) {
        return posix ? "/home/ada/.local/share" : "C:\\Users\\ada\\AppData\\Roaming";
      }
      return std::nullopt;
    };
    auto path = families::resolve_directory(invocation.request, "com.example.app", lookup, style);
    Reply reply;
    reply.answered = true;
    reply.is_error = !path;
    reply.value = path ? json(*path) : json(path.error());
    return reply;
  }
};

TEST_F(ResolveDirectory, JoinsARelativePathOntoTheNamedFolder) {
  using families::PathStyle;
  struct Case {
    PathStyle style;
    json args;
    std::string expected;
  };
  // app_data is the data folder plus the application identifier, while data is the folder alone. A
  // missing, null or empty path gives the folder itself, without a trailing separator. In
  // "notes/./a/../today.txt" the "a" is cancelled before joining, and under Windows rules the
  // forward slash of "logs/x.log" comes out as a backslash.
  const std::vector<Case> cases = {
      {PathStyle::kPosix, {{"directory", "app_data"}}, "/home/ada/.local/share/com.example.app"},
      {PathStyle::kPosix,
       {{"directory", "app_data"}, {"path", nullptr}},
       "/home/ada/.local/share/com.example.app"},
      {PathStyle::kPosix,
       {{"directory", "app_data"}, {"path", ""}},
       "/home/ada/.local/share/com.example.app"},
      {PathStyle::kPosix,
       {{"directory", "data"}, {"path", "notes/./a/../today.txt"}},
       "/home/ada/.local/share/notes/today.txt"},
      {PathStyle::kWindows,
       {{"directory", "app_data"}, {"path", "logs/x.log"}},
       "C:\\Users\\ada\\AppData\\Roaming\\com.example.app\\logs\\x.log"},
  };
  for (const auto& c : cases) {
    Reply reply = run(c.args, c.style);
    ASSERT_FALSE(reply.is_error) << c.args.dump() << ": " << reply.error();
    EXPECT_EQ(reply.value, c.expected) << c.args.dump();
  }
}

TEST_F(ResolveDirectory, RefusesPathsThatLeaveTheFolderAndUnknownFolders) {
  using families::PathStyle;
  const std::string escape =
      "invalid args `path` for command `resolve_directory`: the path must be relative and stay "
      "inside the app_data folder";
  struct Case {
    PathStyle style;
    json args;
    std::string error;
  };
  // "a/../../x" goes one level down and then two up, so it ends outside the folder although it
  // starts inside. The Windows rows cover the other ways out: a full drive path, a drive-relative
  // "D:x" and a rooted "\x". The last row has valid arguments but a folder the lookup doesn't
  // know, so its text has no "invalid args" prefix.
  const std::vector<Case> cases = {
      {PathStyle::kPosix, {{"directory", "app_data"}, {"path", "../other.app/secrets"}}, escape},
      {PathStyle::kPosix, {{"directory", "app_data"}, {"path", "a/../../x"}}, escape},
      {PathStyle::kPosix, {{"directory", "app_data"}, {"path", "/etc/passwd"}}, escape},
      {PathStyle::kWindows, {{"directory", "app_data"}, {"path", "..\\x"}}, escape},
      {PathStyle::kWindows, {{"directory", "app_data"}, {"path", "D:\\x"}}, escape},
      {PathStyle::kWindows, {{"directory", "app_data"}, {"path", "D:x"}}, escape},
      {PathStyle::kWindows, {{"directory", "app_data"}, {"path", "\\x"}}, escape},
      {PathStyle::kPosix,
       {{"directory", "app_data"}, {"path", std::string("a\0", 2)}},
       "invalid args `path` for command `resolve_directory`: a path cannot contain a NUL "
       "character"},
      {PathStyle::kPosix,
       {{"directory", "app_data"}, {"path", 3}},
       "invalid args `path` for command `resolve_directory`: invalid type: integer `3`, "
       "expected a string"},
      {PathStyle::kPosix,
       {{"path", "x"}},
       "invalid args `directory` for command `resolve_directory`: command resolve_directory "
       "missing required key directory"},
      {PathStyle::kPosix,
       {{"directory", "documents"}},
       "the documents folder is not known on this system"},
  };
  for (const auto& c : cases) {
    Reply reply = run(c.args, c.style);
    ASSERT_TRUE(reply.is_error) << c.args.dump();
    EXPECT_EQ(reply.error(), c.error) << c.args.dump();
  }
  // Only the start of this text is compared, so adding a base folder to the end of the list
  // doesn't break the test.
  Reply unknown = run({{"directory", "secrets"}}, PathStyle::kPosix);
  EXPECT_TRUE(
      unknown.error().starts_with("invalid args `directory` for command "
                                  "`resolve_directory`: unknown base folder `secrets`; "
                                  "expected one of app_data, "))
      << unknown.error();
}

}  // namespace
}  // namespace quillora::shell::testing
