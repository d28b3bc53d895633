// The platforms' message-channel scripts get the channel's name from the bridge's wire names.
#include "shell/message_channel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bridge/page_bridge.h"
#include "common/fatal.h"

namespace quillora::shell {
namespace {

std::string read_source(const std::string& path) {
  std::ifstream in(std::string(QUILLORA_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Both platforms' scripts, as they are in the tree: every mark is filled in, and the page's
// channel (window.<name>) is defined under the name the bootstrap posts through.
TEST(MessageChannel, EveryPlatformsScriptNamesTheChannelFromTheWireNames) {
  const std::string name(bridge::wire::kMessageHandler);
  for (const char* path :
       {"src/shell/gtk/message_channel_gtk.js", "src/shell/win/message_channel_win.js"}) {
    SCOPED_TRACE(path);
    const std::string source = read_source(path);
    ASSERT_FALSE(source.empty());
    const std::string script = with_message_handler(source, path);
    EXPECT_EQ(script.find('@'), std::string::npos);
    EXPECT_NE(script.find("Object.defineProperty(window, '" + name + "'"), std::string::npos);
  }
  // WebKitGTK posts through the script message handler of that name.
  EXPECT_NE(with_message_handler(read_source("src/shell/gtk/message_channel_gtk.js"), "gtk")
                .find("window.webkit.messageHandlers['" + name + "']"),
            std::string::npos);
}

TEST(MessageChannel, AScriptThatLostItsMarkIsAFatalError) {
  try {
    with_message_handler("window.ipc = {};", "message_channel_gtk.js");
    FAIL() << "no error";
  } catch (const FatalError& error) {
    EXPECT_STREQ(error.what(), "message_channel_gtk.js lost its message handler mark");
  }
}

}  // namespace
}  // namespace quillora::shell
