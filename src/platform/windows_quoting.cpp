#include "platform/windows_quoting.h"

#include <cstddef>

namespace quillora::platform {

std::string quote_windows_argument(std::string_view argument) {
  std::string quoted;
  quoted.reserve(argument.size() + 2);
  quoted += '"';
  // Backslashes only mean something to the splitter when a quotation mark follows them, so a
  // run is held back until the next character shows whether it must be doubled.
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    quoted += c;
    backslashes = 0;
  }
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

}  // namespace quillora::platform
