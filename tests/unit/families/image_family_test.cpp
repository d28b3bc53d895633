/*
 * Runs the image operations through call() and compares their replies and error texts word for
 * word. `new` stores the pixels in the context's resource table and answers with a number, which
 * `size` and `rgba` take to find the image again. The tests also use that table directly: to drop
 * an image, to plant a resource of another kind, and to see that refused calls add nothing.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "shell/families/families.h"
#include "shell/families/resource_table.h"

namespace quillora::shell::testing {
namespace {

using nlohmann::json;

const std::string kNoDecoders =
    "decoding images is not supported: support for ICO or PNG images is not built in";

class ImageFamily : public ::testing::Test {
 protected:
  // Declared before the family, which is built from it: members are initialised in this order and
  // destroyed in reverse.
  FakeContext context;
  std::unique_ptr<bridge::CommandFamily> images = make_image_family(context);
};

TEST_F(ImageFamily, NewThenSizeAndRgbaRoundTrip) {
  json pixels = json::array();
  // 24 values from 0 to 230: each fits a byte and no two are equal, so lost or swapped bytes would
  // show.
  for (int i = 0; i < 2 * 3 * 4; ++i) pixels.push_back(i * 10);
  Reply made = call(*images, "new", {{"rgba", pixels}, {"width", 2}, {"height", 3}});
  ASSERT_FALSE(made.is_error) << made.error();
  ASSERT_TRUE(made.value.is_number_unsigned());
  std::uint64_t rid = made.value.get<std::uint64_t>();

  EXPECT_EQ(call(*images, "size", {{"rid", rid}}).value, json({{"width", 2}, {"height", 3}}));
  Reply rgba = call(*images, "rgba", {{"rid", rid}});
  ASSERT_TRUE(rgba.is_bytes);
  EXPECT_EQ(json(rgba.bytes), pixels);
  // Once the table has dropped the id, `size` can no longer find the image.
  EXPECT_TRUE(context.resources().close(rid));
  EXPECT_EQ(call(*images, "size", {{"rid", rid}}).error(),
            "resource id " + std::to_string(rid) + " not found");
}

TEST_F(ImageFamily, NewChecksItsArguments) {
  auto bytes = [](std::size_t n) { return json(std::vector<int>(n, 7)); };
  struct Case {
    json args;
    std::string error;
  };
  // The 0x0 case has the byte count its size asks for, 0 * 0 * 4 = 0, so only the minimum size can
  // refuse it. With both sides at 2^32 the product is 2^64, which wraps to 0 in 64 bits; the
  // expected text names the size limit, not a byte count.
  const std::vector<Case> cases = {
      {{{"rgba", bytes(4)}, {"width", 2}, {"height", 1}}, "a 2x1 image needs 8 RGBA bytes, got 4"},
      {{{"rgba", bytes(12)}, {"width", 1}, {"height", 1}},
       "a 1x1 image needs 4 RGBA bytes, got 12"},
      {{{"rgba", json::array()}, {"width", 0}, {"height", 0}},
       "an image needs a width and a height of at least 1 pixel"},
      {{{"rgba", bytes(4)}, {"width", 1ull << 32}, {"height", 1ull << 32}},
       "an image may be at most 16384 pixels wide and 16384 pixels high"},
      {{{"rgba", {1, 2, 256, 4}}, {"width", 1}, {"height", 1}},
       "invalid args `rgba` for command `new`: invalid value: integer `256`, expected a byte (0 "
       "to 255)"},
      {{{"rgba", {1, 2, -1, 4}}, {"width", 1}, {"height", 1}},
       "invalid args `rgba` for command `new`: invalid value: integer `-1`, expected a byte (0 "
       "to 255)"},
      {{{"rgba", "AAAA"}, {"width", 1}, {"height", 1}},
       "invalid args `rgba` for command `new`: invalid type: string \"AAAA\", expected a "
       "sequence of bytes"},
      {{{"rgba", bytes(4)}, {"width", -1}, {"height", 1}},
       "invalid args `width` for command `new`: invalid value: integer `-1`, expected u64"},
      {{{"rgba", bytes(4)}, {"width", 1}},
       "invalid args `height` for command `new`: command new missing required key height"},
  };
  const std::size_t before = context.resources().size();
  for (const auto& c : cases) {
    Reply reply = call(*images, "new", c.args);
    ASSERT_TRUE(reply.is_error) << c.args.dump().substr(0, 80);
    EXPECT_EQ(reply.error(), c.error);
  }
  // A refused `new` must not leave an entry in the table.
  EXPECT_EQ(context.resources().size(), before);
}

TEST_F(ImageFamily, DecodingAlwaysFailsWithoutLookingAtTheArguments) {
  for (const json& args : {json::object(), json{{"bytes", {137, 80, 78, 71}}},
                           json{{"path", "/usr/share/icons/x.png"}}}) {
    // Each operation also gets the empty object and the other one's key, so a complaint about a
    // missing argument would show up here.
    EXPECT_EQ(call(*images, "from_bytes", args).error(), kNoDecoders);
    EXPECT_EQ(call(*images, "from_path", args).error(), kNoDecoders);
  }
}

TEST_F(ImageFamily, AnIdOfAnotherKindIsNotAnImage) {
  struct Menu final : families::Resource {
    std::string_view kind_name() const override { return "menu"; }
  };
  auto rid = context.resources().add(std::make_shared<Menu>(), "main");
  // The word "menu" in the expected text comes from kind_name() above.
  EXPECT_EQ(call(*images, "rgba", {{"rid", rid}}).error(),
            "resource id " + std::to_string(rid) + " is a menu, not an image");
  EXPECT_EQ(call(*images, "size", {{"rid", "1"}}).error(),
            "invalid args `rid` for command `size`: invalid type: string \"1\", expected u64");
}

}  // namespace
}  // namespace quillora::shell::testing
