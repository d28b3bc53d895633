/*
 * Runs ExternalOpener against a launcher that only records, so no real program is started. Each
 * JSON body is wrapped by open_request and passed to open, which decodes the arguments, applies
 * the target rule and then calls one of two launcher functions. The tests compare the returned
 * error with the expected text and the recorded calls with what should have reached the system. A
 * failing launcher shows that system errors come back word for word.
 */
#include "open/external_opener.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "requests.h"

namespace quillora::open {
namespace {

using testing::open_request;

// Written out as a literal so that a change to the text the opener returns fails here.
constexpr std::string_view kValidationError =
    "Scoped command argument at position 0 was found, but failed regex validation "
    "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+";

// Records what reaches the system, and answers with `failure` when it is set.
struct Recorder {
  std::vector<std::string> calls;  // "default <target>" or "<program> <target>"
  std::string failure;

  // Both functions hold a pointer to this Recorder, so it must outlive the opener and stay in
  // place. failure is read when a call arrives, not when the launcher is made.
  Launcher launcher() {
    // The return type has to be spelled out, because it cannot be deduced from the empty braces.
    auto answer = [this]() -> Result<void> {
      if (failure.empty()) return {};
      return make_error(failure);
    };
    return Launcher{[this, answer](const std::string& target) {
                      // Recorded before the answer is given, so an attempt that fails still
                      // counts.
                      calls.push_back("default " + target);
                      return answer();
                    },
                    [this, answer](const std::string& program, const std::string& target) {
                      calls.push_back(program + " " + target);
                      return answer();
                    }};
  }
};

struct OpenCase {
  std::string body;
  std::string error;               // "" when the open succeeds
  std::vector<std::string> calls;  // what reached the system
};

TEST(ExternalOpener, ChecksThenHandsOver) {
  // The expected text ends with the name as it was sent.
  const std::string unknown = "invalid args `with` for command `open`: unknown program ";
  // Calls show the translated program: "Firefox" is recorded as firefox and "chrome" as
  // google-chrome. The file target sent with "bash" breaks both checks, and the program error is
  // the one expected.
  const OpenCase cases[] = {
      {R"({"path":"https://example.com/a?b=c#d"})", "", {"default https://example.com/a?b=c#d"}},
      {R"({"path":"mailto:someone@example.com","with":null})",
       "",
       {"default mailto:someone@example.com"}},
      {R"({"path":"tel:4930123456","with":"Firefox"})", "", {"firefox tel:4930123456"}},
      {R"({"path":"https://example.com/","with":"chrome"})",
       "",
       {"google-chrome https://example.com/"}},
      // Spaces and quotation marks reach the program unchanged, as one target.
      {R"({"path":"https://example.com/a b\"c\\","with":"xdg-open"})",
       "",
       {"xdg-open https://example.com/a b\"c\\"}},
      // Refused targets reach nothing, with or without a program.
      {R"({"path":"file:///etc/passwd"})", std::string(kValidationError), {}},
      {R"({"path":"tel:+4930123456","with":"firefox"})", std::string(kValidationError), {}},
      {R"({"path":"HTTPS://example.com/"})", std::string(kValidationError), {}},
      // A NUL would cut the target short on its way to the system.
      {R"({"path":"https://example.com/\u0000file:///etc/passwd"})",
       std::string(kValidationError),
       {}},
      // An unknown program fails before the rule is applied.
      {R"({"path":"file:///etc/passwd","with":"bash"})", unknown + "bash", {}},
      {R"({"path":"https://example.com/","with":"sh -c"})", unknown + "sh -c", {}},
      {R"({"with":"firefox"})",
       "invalid args `path` for command `open`: command open missing required key path",
       {}},
  };
  for (const OpenCase& c : cases) {
    // A new Recorder for each case starts with no calls. Declared before the opener, it is also
    // destroyed after it.
    Recorder recorder;
    auto opener = ExternalOpener::create(recorder.launcher());
    ASSERT_TRUE(opener) << opener.error();
    auto opened = opener->open(open_request(c.body));
    if (c.error.empty()) {
      EXPECT_TRUE(opened) << c.body << ": " << opened.error();
    } else {
      ASSERT_FALSE(opened) << c.body;
      EXPECT_EQ(opened.error(), c.error) << c.body;
    }
    // Compared for refused cases too, where the empty list proves that nothing was launched.
    EXPECT_EQ(recorder.calls, c.calls) << c.body;
  }
}

TEST(ExternalOpener, SystemFailureIsPassedOnUnchanged) {
  Recorder recorder;
  recorder.failure = "Scoped shell IO error: No such file or directory (os error 2)";
  auto opener = ExternalOpener::create(recorder.launcher());
  ASSERT_TRUE(opener);
  // One body without a program and one with, so that both launcher functions fail once.
  for (std::string_view body :
       {R"({"path":"https://example.com/"})", R"({"path":"https://example.com/","with":"gio"})"}) {
    auto opened = opener->open(open_request(body));
    ASSERT_FALSE(opened) << body;
    EXPECT_EQ(opened.error(), recorder.failure) << body;
  }
  // One call per body: a failed start is neither retried nor passed on to the default opener.
  EXPECT_EQ(recorder.calls.size(), 2u);
}

}  // namespace
}  // namespace quillora::open
