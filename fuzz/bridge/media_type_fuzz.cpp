// Content-Type values: the essence is always lower-case "token/token", or nothing.
#include <cstdlib>

#include "bridge/media_type.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  auto essence = quillora::bridge::media_type_essence(value);
  if (!essence) return 0;
  if (essence->find('/') == std::string::npos || essence->front() == '/' ||
      essence->back() == '/') {
    std::abort();
  }
  for (char c : *essence) {
    if (c >= 'A' && c <= 'Z') std::abort();
  }
  // Reading the essence again gives the essence.
  if (quillora::bridge::media_type_essence(*essence) != essence) std::abort();
  return 0;
}
