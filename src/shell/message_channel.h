// The platforms' message-channel page scripts (gtk/message_channel_gtk.js,
// win/message_channel_win.js) define the page's posted-message channel, which the bridge
// bootstrap posts through. They name it by the mark "@MESSAGE_HANDLER@", so that the name has
// one home, bridge::wire::kMessageHandler, as the bridge's other wire names do.
#pragma once

#include <string>
#include <string_view>

namespace quillora::shell {

// `script` with the channel's name written in for every mark. A script without the mark was
// changed wrongly: FatalError "<file> lost its message handler mark".
std::string with_message_handler(std::string_view script, std::string_view file);

}  // namespace quillora::shell
