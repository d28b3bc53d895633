// Text in the forms the Windows API takes: UTF-16 strings and system error descriptions.
// Windows only; the rest of the program speaks UTF-8. Thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillora::platform {

// UTF-8 to UTF-16 and back. Ill-formed input (invalid UTF-8, unpaired surrogates) becomes
// U+FFFD rather than failing, the way the system itself converts.
std::wstring to_utf16(std::string_view utf8);
std::string to_utf8(std::wstring_view utf16);

// The system's description of an error code (GetLastError, HRESULT), without the trailing
// line break and blanks the system appends.
std::string system_error_text(std::uint32_t code);

}  // namespace quillora::platform
