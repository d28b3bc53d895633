// Percent-encoding and -decoding with the URL grammar's encode sets.
//
// Each encode set names the code points that must be written as "%XX" in one part of an
// address. All of them contain every code point above U+007E, so encoding a UTF-8 string byte
// by byte gives exactly the UTF-8 percent-encoding of its code points.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillora::url {

enum class EncodeSet : std::uint8_t {
  kC0Control,      // opaque hosts and opaque paths
  kFragment,       // C0 control + space " < > `
  kQuery,          // C0 control + space " # < >
  kSpecialQuery,   // query + '
  kPath,           // query + ? ` { }
  kUserinfo,       // path + / : ; = @ [ \ ] ^ |
  kComponent,      // userinfo + $ % & + ,
  kFormUrlencoded  // component + ! ' ( ) ~
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `byte`, or "%XX" (upper-case hex) when the byte is in `set`.
inline void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (!in_encode_set(byte, set)) {
    out += static_cast<char>(byte);
    return;
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// UTF-8 percent-encodes a whole string (which must already be UTF-8).
std::string percent_encode(std::string_view input, EncodeSet set);

// Replaces every "%XX" that is followed by two hex digits with its byte; a "%" not followed
// by two hex digits stays as it is. The result may be any bytes.
std::string percent_decode(std::string_view input);

}  // namespace quillora::url
