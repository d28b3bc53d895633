/*
 * Checks how the JSON body of an open call becomes a path and an optional program, or the error
 * text for the page. Each body is wrapped by open_request and given to decode_open_request, which
 * reads `path` first and `with` second and stops at the first problem. Program names are
 * translated during decoding, but the path is passed on without being judged. A separate test
 * covers a payload of raw bytes.
 */
#include "open/open_request.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "requests.h"

namespace quillora::open {
namespace {

using testing::open_request;

// An empty error selects the success branch, and path and program are compared only there. In
// error rows they are placeholders.
struct DecodeCase {
  std::string_view body;
  // Either the decoded arguments...
  std::string_view path;
  // Holds the translated name, so "Chrome" is expected as google-chrome. It is nullopt both when
  // `with` is absent and when it is null.
  std::optional<std::string_view> program;
  // ...or the error text the page receives.
  std::string_view error;
};

TEST(OpenRequest, DecodesPathThenWith) {
  const DecodeCase cases[] = {
      {R"({"path":"https://example.com/"})", "https://example.com/", std::nullopt, ""},
      {R"({"path":"https://example.com/","with":null})", "https://example.com/", std::nullopt, ""},
      {R"({"path":"tel:123","with":"Chrome"})", "tel:123", "google-chrome", ""},
      {R"({"path":"mailto:a@b","with":"xdg-open","extra":1})", "mailto:a@b", "xdg-open", ""},
      // The path is not validated here, only decoded.
      {R"({"path":"file:///etc/passwd"})", "file:///etc/passwd", std::nullopt, ""},
      {R"({})", "", std::nullopt,
       "invalid args `path` for command `open`: command open missing required key path"},
      {R"({"path":5})", "", std::nullopt,
       "invalid args `path` for command `open`: invalid type: integer `5`, expected a borrowed "
       "string"},
      {R"({"path":null})", "", std::nullopt,
       "invalid args `path` for command `open`: invalid type: null, expected a borrowed string"},
      {R"({"path":["https://example.com/"]})", "", std::nullopt,
       "invalid args `path` for command `open`: invalid type: sequence, expected a borrowed "
       "string"},
      // `path` first: a bad `with` is not looked at while `path` is missing.
      {R"({"with":"nothing-known"})", "", std::nullopt,
       "invalid args `path` for command `open`: command open missing required key path"},
      {R"({"path":"https://example.com/","with":true})", "", std::nullopt,
       "invalid args `with` for command `open`: invalid type: boolean `true`, expected a "
       "string"},
      // The unknown name appears exactly as it was sent.
      {R"({"path":"https://example.com/","with":"Netscape Navigator"})", "", std::nullopt,
       "invalid args `with` for command `open`: unknown program Netscape Navigator"},
      {R"({"path":"https://example.com/","with":"google-chrome"})", "", std::nullopt,
       "invalid args `with` for command `open`: unknown program google-chrome"},
      {R"({"path":"https://example.com/","with":""})", "", std::nullopt,
       "invalid args `with` for command `open`: unknown program "},
      {R"({"path":"https://example.com/","with":"G\u0130O"})", "", std::nullopt,
       "invalid args `with` for command `open`: unknown program G\u0130O"},
      // A body that is not an object has no keys.
      {R"([1,2])", "", std::nullopt,
       "invalid args `path` for command `open`: command open missing required key path"},
  };
  for (const DecodeCase& c : cases) {
    auto decoded = decode_open_request(open_request(c.body));
    if (c.error.empty()) {
      // ASSERT ends the test here, since the lines below read the decoded value.
      ASSERT_TRUE(decoded) << c.body << ": " << decoded.error();
      EXPECT_EQ(decoded->path, c.path) << c.body;
      EXPECT_EQ(decoded->program, c.program) << c.body;
    } else {
      ASSERT_FALSE(decoded) << c.body;
      EXPECT_EQ(decoded.error(), c.error) << c.body;
    }
  }
}

// Bytes have their own message, unlike the array [1,2] above, which only reports a missing key.
// The error names `path` because that is the first argument decoded.
TEST(OpenRequest, BytesPayloadIsAnArgumentError) {
  auto decoded = decode_open_request(testing::open_request_with_bytes());
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error(),
            "invalid args `path` for command `open`: command open expected a value for key path "
            "but the IPC call used a bytes payload");
}

}  // namespace
}  // namespace quillora::open
