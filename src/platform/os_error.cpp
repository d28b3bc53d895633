/*
 * Appends the code in decimal, so "disk full" with 5 reads "disk full (os error 5)".
 */
#include "platform/os_error.h"

namespace quillora::platform {

std::string with_os_error(std::string_view description, long long code) {
  return std::string(description) + " (os error " + std::to_string(code) + ")";
}

}  // namespace quillora::platform
