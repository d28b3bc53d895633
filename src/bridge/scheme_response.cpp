/*
 * Builds the scheme's responses in two steps: a shared helper sets the status and the CORS
 * headers, then each function appends its own headers and body. The helper assigns the whole
 * header list, so it has to run before anything is appended. The eviction answer goes through the
 * plain-text builder, so it gets the same headers.
 */
#include "bridge/scheme_response.h"

#include <utility>

namespace quillora::bridge {
namespace {

SchemeResponse with_cors(int status) {
  SchemeResponse response;
  response.status = status;
  response.headers = {
      {"Access-Control-Allow-Origin", "*"},
      {"Access-Control-Expose-Headers", std::string(wire::kReplyKindHeader)},
  };
  return response;
}

}  // namespace

SchemeResponse reply_response(BridgeReply reply) {
  SchemeResponse response = with_cors(200);
  const bool bytes = reply.kind() == BridgeReply::Kind::kBytes;
  response.headers.emplace_back("Content-Type",
                                bytes ? "application/octet-stream" : "application/json");
  // An error reply also has status 200, so this header is what tells a page success from failure.
  response.headers.emplace_back(std::string(wire::kReplyKindHeader),
                                reply.is_error() ? "error" : "ok");
  if (bytes) {
    response.body = std::move(reply).take_bytes();
  } else {
    response.body.assign(reply.json_text().begin(), reply.json_text().end());
  }
  return response;
}

SchemeResponse plain_text_response(int status, std::string_view text) {
  SchemeResponse response = with_cors(status);
  response.headers.emplace_back("Content-Type", "text/plain");
  response.body.assign(text.begin(), text.end());
  return response;
}

SchemeResponse preflight_response() {
  SchemeResponse response = with_cors(200);
  response.headers.emplace_back("Access-Control-Allow-Headers", "*");
  return response;
}

SchemeResponse evicted_request_response() {
  return plain_text_response(503, "too many requests waiting for an answer");
}

}  // namespace quillora::bridge
