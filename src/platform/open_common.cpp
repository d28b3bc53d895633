/*
 * Builds the failure text for opening an address; a system message may end in a line break, which
 * would separate it from its code.
 */
#include <string>

#include "platform/open.h"
#include "platform/os_error.h"

namespace quillora::platform {

std::string shell_io_error(std::string message, long code) {
  while (!message.empty() && (message.back() == ' ' || message.back() == '\t' ||
                              message.back() == '\r' || message.back() == '\n')) {
    message.pop_back();
  }
  return with_os_error("Scoped shell IO error: " + message, code);
}

}  // namespace quillora::platform
