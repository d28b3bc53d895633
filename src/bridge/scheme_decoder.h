// Reading one request to the bridge's scheme.
//
// The invocation key header is read and compared first, before anything else of the request
// and above all before the body: a request that carries another key gets no answer of any kind
// and its body is never read. The other headers follow in a fixed order, and the first one that
// is missing or unusable decides the plain-text message of the 500 answer. The body comes last,
// in a step of its own, once the policy has admitted the request.
// REQUIRES: main thread (the request object belongs to the web view).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/page_bridge.h"

namespace quillora::bridge {

// A request whose key header differs from the invocation key. It is not answered.
struct WrongInvokeKey {
  std::string received;
};

// A request with the right key whose headers are in order; its body is not read yet.
struct SchemeHead {
  BridgeRequest request;
  std::string content_type;  // the media type's essence
};

// A request to serve, a response to send at once, or no answer at all.
using SchemeDecoding = std::variant<SchemeHead, SchemeResponse, WrongInvokeKey>;

// Reads everything but the body. With `last`, an Origin equal to the one it holds is taken
// from it, and one that parses anew replaces it.
SchemeDecoding decode_scheme_request(SchemeRequest& request, std::string_view invoke_key,
                                     bool page_alive, std::optional<LastOrigin>* last = nullptr);

// Reads the body of an admitted request into `head.request.body`, at most kMaxRequestBytes of
// it. The response to send instead when the body is too large (413) or unreadable (500).
std::optional<SchemeResponse> read_scheme_body(SchemeRequest& request, SchemeHead& head);

// The command named by a request path: percent-decoded, invalid UTF-8 replaced by U+FFFD,
// without the leading "/".
std::string command_from_path(std::string_view path);

}  // namespace quillora::bridge
