/*
 * Fills the bridge's message handler name into a platform script by plain text replacement on a
 * copy.
 */
#include "shell/message_channel.h"

#include "bridge/page_bridge.h"
#include "common/fatal.h"

namespace quillora::shell {

std::string with_message_handler(std::string_view script, std::string_view file) {
  constexpr std::string_view kMark = "@MESSAGE_HANDLER@";
  constexpr std::string_view kName = bridge::wire::kMessageHandler;
  std::string filled(script);
  std::size_t at = filled.find(kMark);
  if (at == std::string::npos) {
    throw FatalError(std::string(file) + " lost its message handler mark");
  }
  // The search resumes behind the inserted name, so replaced text is never scanned again.
  for (; at != std::string::npos; at = filled.find(kMark, at + kName.size())) {
    filled.replace(at, kMark.size(), kName);
  }
  return filled;
}

}  // namespace quillora::shell
