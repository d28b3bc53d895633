/*
 * Turns argument values into JSON members and converts text between UTF-16 and UTF-8. The add
 * methods reduce their value to JSON text and pass it to add_raw, which appends to one string, so
 * members keep the order of the calls. Wide text goes through to_utf8 and then json_string, which
 * does the escaping.
 */
#include "call_args.h"

#include <cstdio>

namespace standin {

std::string json_string(std::string_view utf8) {
  std::string out = "\"";
  // Unsigned, so bytes from 0x80 up are not taken for control characters and multi-byte UTF-8
  // passes unchanged.
  for (unsigned char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string to_utf8(const wchar_t* text) {
  if (text == nullptr) return {};
  // Length -1 counts the NUL too, so 1 means empty text and 0 a failure; both give an empty
  // string.
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
  out.pop_back();  // the terminating NUL
  return out;
}

// Text after an embedded NUL is dropped.
std::string to_utf8(const std::wstring& text) { return to_utf8(text.c_str()); }

std::wstring to_utf16(std::string_view utf8) {
  // The conversion call rejects a length of zero.
  if (utf8.empty()) return {};
  int units =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), units);
  return out;
}

void CallArgs::add_raw(const char* name, const std::string& json) {
  if (!members_.empty()) members_ += ",";
  members_ += json_string(name) + ":" + json;
}

void CallArgs::add_number(const char* name, long long value) {
  add_raw(name, std::to_string(value));
}

void CallArgs::add_real(const char* name, double value) {
  char text[40];
  // 17 significant digits let a double be read back exactly; 0.1 is written as
  // 0.10000000000000001.
  std::snprintf(text, sizeof text, "%.17g", value);
  add_raw(name, text);
}

void CallArgs::add_text(const char* name, const wchar_t* value) {
  add_raw(name, value == nullptr ? "null" : json_string(to_utf8(value)));
}

void CallArgs::add_utf8(const char* name, std::string_view value) {
  add_raw(name, json_string(value));
}

void CallArgs::add_pointer(const char* name, const void* value) {
  add_raw(name, value != nullptr ? "true" : "false");
}

void CallArgs::add_rect(const char* name, RECT value) {
  add_raw(name, "[" + std::to_string(value.left) + "," + std::to_string(value.top) + "," +
                    std::to_string(value.right) + "," + std::to_string(value.bottom) + "]");
}

void CallArgs::add_point(const char* name, POINT value) {
  add_raw(name, "[" + std::to_string(value.x) + "," + std::to_string(value.y) + "]");
}

}  // namespace standin
