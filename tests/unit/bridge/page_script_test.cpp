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

}  // namespace
}  // namespace quillora::bridge
