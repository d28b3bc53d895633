// Reading one message posted through the web view's message channel.
//
// The message is a JSON object: "cmd", "callback", "error", "payload", optional "options"
// ("headers", "customProtocolIpcBlocked"), the invocation key member, and the bytes marker
// member when "payload" stands for raw bytes. Pure function, safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/request.h"
#include "common/result.h"

namespace quillora::bridge {

struct PostedMessage {
  std::string command;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  BridgeBody body;
  std::vector<std::pair<std::string, std::string>> headers;
  // The document found the scheme transport unusable.
  bool scheme_blocked = false;
  std::string invoke_key;
};

// Fails with the text the page's console shows: the JSON reader's message, or what member is
// missing or of the wrong type.
Result<PostedMessage> decode_message(std::string_view text);

}  // namespace quillora::bridge
