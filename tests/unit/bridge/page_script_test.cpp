/*
 * Pins down the exact text made by with_bridge_global and bytes_callback_script. The first writes
 * the global object's name over both marks in the sample, and throws a FatalError naming the
 * script when there is no mark. The second wraps base64 text in a guarded call of a numbered page
 * function. No script is run here, only its text is compared.
 */
#include "bridge/page_script.h"

#include <gtest/gtest.h>

#include "bridge/page_bridge.h"
#include "common/fatal.h"

namespace quillora::bridge {
namespace {

TEST(BridgeGlobal, WrittenInForEveryMark) {
  const std::string global(wire::kGlobalObject);
  EXPECT_EQ(with_bridge_global("var b = window['@BRIDGE_GLOBAL_OBJECT@']; "
                               "define(window, '@BRIDGE_GLOBAL_OBJECT@');",
                               "a.js"),
            "var b = window['" + global + "']; define(window, '" + global + "');");
}

TEST(BridgeGlobal, AScriptWithoutTheMarkIsFatal) {
  try {
    with_bridge_global("var b = window.bridge;", "events.js");
    FAIL() << "no error";
  } catch (const FatalError& error) {
    EXPECT_STREQ(error.what(), "events.js lost its global object mark");
  }
}

TEST(BytesReply, BytesTravelAsBase64ForTheDecoder) {
  // The last row encodes to 62, 63, 62, 63, so both "+" and "/" are covered.
  const std::pair<Bytes, std::string_view> cases[] = {
      {{}, ""},
      {{0}, "AA=="},
      {{0, 1}, "AAE="},
      {{0, 1, 2}, "AAEC"},
      {{0, 1, 254, 255}, "AAH+/w=="},
      {{0xFB, 0xFF, 0xBF}, "+/+/"},
  };
  for (const auto& [bytes, base64] : cases) {
    const std::string script = bytes_callback_script(7, bytes);
    const std::string call = "(\"" + std::string(base64) + "\"));}else{";
    EXPECT_NE(script.find(call), std::string::npos) << base64 << ": " << script;
    // With position 0, rfind can only match at the start: a prefix check.
    EXPECT_EQ(
        script.rfind(
            "(function(){var f=window[\"_7\"];if(typeof f===\"function\"){f((function (text) {", 0),
        0u)
        << script;
    // One line: the script carries no line breaks the page could see in a stack trace.
    EXPECT_EQ(script.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace quillora::bridge
