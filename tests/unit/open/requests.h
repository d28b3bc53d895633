// Open requests as the bridge hands them to the open operation.
#pragma once

#include <string_view>

#include "bridge/request.h"

namespace quillora::open::testing {

// A plugin:shell|open request whose arguments are the JSON object `json_body`.
bridge::BridgeRequest open_request(std::string_view json_body);
// The same request with a bytes payload, as the page sends an array.
bridge::BridgeRequest open_request_with_bytes();

}  // namespace quillora::open::testing
