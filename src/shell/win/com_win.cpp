/*
 * Renders an HRESULT for reports so that its eight-digit hexadecimal code appears whether or not
 * the system has text for it.
 */
#include <cstdio>

#include "shell/win/com.h"

namespace quillora::shell::win {

std::string describe_hresult(HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  std::string text = platform::system_error_text(static_cast<std::uint32_t>(result));
  if (text.empty() || text == "unknown error") return std::string("error ") + code;
  return text + " (" + code + ")";
}

}  // namespace quillora::shell::win
