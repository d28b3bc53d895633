/*
 * Checks that a Content-Type value is reduced to its lower-case "type/subtype", without parameters
 * or surrounding blanks, and that a value lacking either half gives nothing.
 */
#include "bridge/media_type.h"

#include <gtest/gtest.h>

namespace quillora::bridge {
namespace {

// Blanks are dropped around the whole essence but refused next to the slash: "application/json ;
// charset=utf-8" is accepted, "application /json" is not. A parameter cannot stand in for a
// missing type, so ";/json" gives nothing.
TEST(MediaType, EssenceOfContentTypeValues) {
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"application/json", "application/json"},
      {"Application/JSON", "application/json"},
      {"  application/json\t ", "application/json"},
      {"application/json;charset=utf-8", "application/json"},
      {"application/json ; charset=utf-8", "application/json"},
      {"application/vnd.api+json", "application/vnd.api+json"},
      {"text/plain;", "text/plain"},
      {"*/*", "*/*"},
      {"application", std::nullopt},
      {"", std::nullopt},
      {"/json", std::nullopt},
      {"application/", std::nullopt},
      {"application /json", std::nullopt},
      {"application/ json", std::nullopt},
      {"appl(ication/json", std::nullopt},
      {"application/js\"on", std::nullopt},
      {"t\xC3\xA9xt/plain", std::nullopt},
      {";/json", std::nullopt},
  };
  for (const auto& [value, essence] : cases) {
    auto found = media_type_essence(value);
    if (essence) {
      ASSERT_TRUE(found) << value;
      EXPECT_EQ(*found, *essence) << value;
    } else {
      EXPECT_FALSE(found) << value << " gave " << found.value_or("");
    }
  }
}

}  // namespace
}  // namespace quillora::bridge
