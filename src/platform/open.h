// Handing an address to the system: its default handler, or a named program.
//
// Both calls block until the system has taken the request (never until the started program
// ends) and keep no handle to what was started; call them from a worker thread. Failures read
// "Scoped shell IO error: <system message> (os error <code>)".
#pragma once

#include <string>

#include "common/result.h"

namespace quillora::platform {

Result<void> open_with_default(const std::string& target);
Result<void> open_with_program(const std::string& program, const std::string& target);

// "Scoped shell IO error: " + message (trailing white space removed) + " (os error N)".
std::string shell_io_error(std::string message, long code);

}  // namespace quillora::platform
