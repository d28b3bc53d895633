// The arguments of one recorded call, written as the members of a JSON object. Built by the
// generated recorders (standin_interfaces.cpp) and by the stand-in's own records.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace standin {

// A JSON string literal of UTF-8 text (quotes included).
std::string json_string(std::string_view utf8);
// UTF-16 text of the program as UTF-8.
std::string to_utf8(const wchar_t* text);
std::string to_utf8(const std::wstring& text);
std::wstring to_utf16(std::string_view utf8);

class CallArgs {
 public:
  void add_number(const char* name, long long value);
  void add_real(const char* name, double value);
  // null for a null pointer, else the text.
  void add_text(const char* name, const wchar_t* value);
  void add_utf8(const char* name, std::string_view value);
  // true or false: whether the pointer is set.
  void add_pointer(const char* name, const void* value);
  void add_rect(const char* name, RECT value);
  void add_point(const char* name, POINT value);
  template <typename Color>
  void add_color(const char* name, Color value) {
    add_raw(name, "[" + std::to_string(value.A) + "," + std::to_string(value.R) + "," +
                      std::to_string(value.G) + "," + std::to_string(value.B) + "]");
  }
  template <typename Token>
  void add_token(const char* name, Token value) {
    add_number(name, static_cast<long long>(value.value));
  }
  // `json` must be one JSON value.
  void add_raw(const char* name, const std::string& json);

  // The members, "{...}".
  std::string object() const { return "{" + members_ + "}"; }

 private:
  std::string members_;
};

}  // namespace standin
