// Base64 text for bytes on the message channel: what the native side reads and writes.
#include "bridge/base64.h"

#include <gtest/gtest.h>

namespace quillora::bridge::testing {
namespace {

TEST(Base64, EveryLengthAndByteValueComesBackWhole) {
  // Lengths 0 to 8 cover both paddings and none; the bytes run through all 256 values.
  for (std::size_t length = 0; length <= 8; ++length) {
    Bytes bytes(length * 97 + length);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const std::string text = to_base64(bytes);
    EXPECT_EQ(text.size() % 4, 0u);
    auto back = from_base64(text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, bytes) << text;
  }
  EXPECT_EQ(to_base64(Bytes{0, 1, 254, 255}), "AAH+/w==");
  EXPECT_EQ(to_base64(Bytes{0xFB, 0xEF, 0xBE}), "++++");
}

TEST(Base64, MalformedTextIsRefusedWithWhereItWentWrong) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"AAA", "invalid length 3, expected base64 text (a multiple of 4 characters)"},
      {"AAAAA", "invalid length 5, expected base64 text (a multiple of 4 characters)"},
      {"AA-_", "invalid value: character `-` at 2, expected a base64 digit"},
      {"AAAA AAA", "invalid value: character ` ` at 4, expected a base64 digit"},
      {"AAAAA\nAA", "invalid value: character `\\x0a` at 5, expected a base64 digit"},
      {std::string_view("AA\0A", 4),
       "invalid value: character `\\x00` at 2, expected a base64 digit"},
      {"AA\xC3\xA9", "invalid value: character `\\xc3` at 2, expected a base64 digit"},
      // Padding only at the end, and at most two of it.
      {"AA==AAAA", "invalid value: character `=` at 2, expected a base64 digit"},
      {"A===", "invalid value: character `=` at 1, expected a base64 digit"},
      {"====", "invalid value: character `=` at 0, expected a base64 digit"},
      {"A=A=", "invalid value: character `=` at 1, expected a base64 digit"},
  };
  for (const auto& [text, expected] : cases) {
    auto decoded = from_base64(text);
    ASSERT_FALSE(decoded) << text;
    EXPECT_EQ(decoded.error(), expected) << text;
  }
}

}  // namespace
}  // namespace quillora::bridge::testing
