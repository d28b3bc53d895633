// The responses of the bridge's scheme transport.
//
// Every response carries Access-Control-Allow-Origin "*" and names the reply-kind header in
// Access-Control-Expose-Headers, so that page scripts of any origin can read it.
#pragma once

#include <string_view>

#include "bridge/page_bridge.h"

namespace quillora::bridge {

// 200 with the JSON text or bytes, and the reply-kind header "ok" or "error". The reply's text
// or bytes move into the body.
SchemeResponse reply_response(BridgeReply reply);
// `status` with a text/plain body and no reply-kind header.
SchemeResponse plain_text_response(int status, std::string_view text);
// The answer to a request pushed out of a window's full list of unanswered ones: 503 "too many
// requests waiting for an answer". Every backend answers it so, never releasing the request.
SchemeResponse evicted_request_response();
// The answer to a CORS preflight (OPTIONS): 200, empty, any request header allowed.
SchemeResponse preflight_response();

}  // namespace quillora::bridge
