// Reading one message posted through the web view's message channel.
//
// The message is a JSON object: "cmd", "callback", "error", "payload", optional "options"
// ("headers", "customProtocolIpcBlocked"), the invocation key member, the sending document's
// address member, and the bytes marker member when "payload" stands for raw bytes (base64 text
// when the marker is "base64", an array of numbers when it is true). Pure function, safe on any
// thread.
#pragma once

#include <cstdint>
#include <optional>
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
  // The address of the document that sent the message, as its bootstrap recorded it; empty
  // when the message has none.
  std::string document_address;
  // The document's origin is opaque (a sandboxed document): such a document is no page of the
  // application, whatever its address. The bootstrap always says; a message that does not is
  // judged by its address alone.
  bool opaque_origin = false;
};

// Fails with the text the page's console shows: the JSON reader's message, or what member is
// missing or of the wrong type. The nesting limit counts the payload's own levels.
Result<PostedMessage> decode_message(std::string_view text);

// The bridge's own members of a message: enough to answer one that cannot be decoded in full.
struct MessageEnvelope {
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::string invoke_key;
};

// Reads the callback id, error id and key members of a top-level object, in any order, up to
// the first fault of the text (the bootstrap writes them first). Nothing when one of the three
// is missing, of the wrong type, or comes after the fault. Builds no value of the rest.
std::optional<MessageEnvelope> read_envelope(std::string_view text);

}  // namespace quillora::bridge
