// How a failure of the system reads wherever the program reports one: the description, then
// the system's own error code, "<description> (os error <code>)". Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace quillora::platform {

// `description` + " (os error <code>)".
std::string with_os_error(std::string_view description, long long code);

}  // namespace quillora::platform
