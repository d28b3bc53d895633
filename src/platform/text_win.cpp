/*
 * Converts text in two calls: the first, without a buffer, only measures, and the second fills a
 * string of exactly that size. Lengths are passed explicitly, so the input needs no terminator.
 */
#include <windows.h>

#include <climits>
#include <cwctype>

#include "platform/text.h"

namespace quillora::platform {

std::wstring to_utf16(std::string_view utf8) {
  // The API takes int lengths and treats zero as an error, so empty input returns early; input
  // above INT_MAX also yields an empty string.
  if (utf8.empty() || utf8.size() > INT_MAX) return {};
  const int length = static_cast<int>(utf8.size());
  int needed = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, out.data(), needed);
  return out;
}

std::string to_utf8(std::wstring_view utf16) {
  if (utf16.empty() || utf16.size() > INT_MAX) return {};
  const int length = static_cast<int>(utf16.size());
  int needed = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, out.data(), needed, nullptr, nullptr);
  return out;
}

std::string system_error_text(std::uint32_t code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own buffer, hence the cast of &buffer.
  // IGNORE_INSERTS leaves placeholders such as %1 untouched, as no arguments are supplied.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return "unknown error";
  std::wstring_view text(buffer, length);
  while (!text.empty() && std::iswspace(text.back())) text.remove_suffix(1);
  // The view points into the system's buffer, so the text is copied out before LocalFree.
  std::string message = to_utf8(text);
  LocalFree(buffer);
  return message;
}

}  // namespace quillora::platform
