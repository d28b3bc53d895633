#include <string>

#include "platform/open.h"

namespace quillora::platform {

std::string shell_io_error(std::string message, long code) {
  while (!message.empty() && (message.back() == ' ' || message.back() == '\t' ||
                              message.back() == '\r' || message.back() == '\n')) {
    message.pop_back();
  }
  return "Scoped shell IO error: " + message + " (os error " + std::to_string(code) + ")";
}

}  // namespace quillora::platform
