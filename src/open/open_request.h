// OpenRequest: the decoded arguments of one plugin:shell|open request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bridge/request.h"
#include "common/result.h"

namespace quillora::open {

struct OpenRequest {
  std::string path;  // the target: a web, mail or telephone address
  // The program to start, from the OpenProgram table; nothing for the default handler.
  std::optional<std::string_view> program;
};

// Decodes `path` (a string, required), then `with` (a string or null; absent counts as
// null). Failures are the channel's argument errors for command "open"; a `with` outside
// the OpenProgram table gives inner text "unknown program " and the name as it was sent.
Result<OpenRequest> decode_open_request(const bridge::BridgeRequest& request);

}  // namespace quillora::open
