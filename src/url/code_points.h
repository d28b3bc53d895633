// Character classes of the URL grammar, on single bytes of UTF-8 text.
//
// Every class the parser branches on is ASCII, and a multi-byte UTF-8 sequence never contains
// an ASCII byte, so the parser can walk UTF-8 byte by byte and still see the same structure as
// a walk over code points. Arguments are ints so that the parser's end-of-input marker (-1)
// falls in no class.
#pragma once

#include "common/ascii.h"  // ascii_lower

namespace quillora::url {

constexpr bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_upper_alpha(int c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_ascii_lower_alpha(int c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_ascii_alpha(int c) { return is_ascii_upper_alpha(c) || is_ascii_lower_alpha(c); }
constexpr bool is_ascii_alphanumeric(int c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
constexpr bool is_ascii_hex_digit(int c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Value of an ASCII hex digit; the caller has checked is_ascii_hex_digit.
constexpr int hex_digit_value(int c) { return is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

constexpr bool is_c0_control(int c) { return c >= 0 && c <= 0x1F; }
constexpr bool is_c0_control_or_space(int c) { return c >= 0 && c <= 0x20; }
constexpr bool is_ascii_tab_or_newline(int c) { return c == '\t' || c == '\n' || c == '\r'; }

// URL Standard 3.1 Host representation: a forbidden host code point.
// Code points that may never appear in a host, opaque or not.
constexpr bool is_forbidden_host_code_point(int c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// URL Standard 3.1 Host representation: a forbidden domain code point.
// A domain (the host of a special address) is stricter still: no controls, no "%".
constexpr bool is_forbidden_domain_code_point(int c) {
  return is_forbidden_host_code_point(c) || is_c0_control(c) || c == '%' || c == 0x7F;
}

}  // namespace quillora::url
