#include <gtest/gtest.h>

#include "fakes.h"
#include "shell/families/families.h"
#include "shell/families/resource_table.h"

namespace quillora::shell::testing {
namespace {

using nlohmann::json;

json one_pixel() { return {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}}; }

TEST(ResourcesFamily, CloseReleasesOnceThenTheIdIsUnknown) {
  FakeContext context;
  auto resources = make_resources_family(context);
  auto images = make_image_family(context);
  auto rid = call(*images, "new", one_pixel()).value.get<std::uint64_t>();

  EXPECT_EQ(call(*resources, "close", {{"rid", rid}}).value, nullptr);
  const std::string gone = "resource id " + std::to_string(rid) + " not found";
  EXPECT_EQ(call(*resources, "close", {{"rid", rid}}).error(), gone);
  EXPECT_EQ(call(*images, "rgba", {{"rid", rid}}).error(), gone);
  EXPECT_EQ(call(*resources, "close", {}).error(),
            "invalid args `rid` for command `close`: command close missing required key rid");
}

TEST(ResourcesFamily, AClosingWindowReleasesItsObjectsAndOthersStillHearOfIt) {
  FakeContext context;
  std::vector<std::string> heard;
  context.hooks_.window_destroyed = [&heard](NativeWindow& w) { heard.push_back(w.label()); };
  auto resources = make_resources_family(context);
  auto images = make_image_family(context);
  FakeWindow& main = context.add_window("main");
  FakeWindow& other = context.add_window("other");
  auto mine = call(*images, "new", one_pixel(), "main").value.get<std::uint64_t>();
  auto theirs = call(*images, "new", one_pixel(), "other").value.get<std::uint64_t>();

  context.hooks_.window_destroyed(main);
  EXPECT_EQ(heard, std::vector<std::string>{"main"});
  EXPECT_TRUE(call(*images, "size", {{"rid", mine}}).is_error);
  EXPECT_FALSE(call(*images, "size", {{"rid", theirs}}).is_error);
  context.hooks_.window_destroyed(other);
  EXPECT_TRUE(call(*images, "size", {{"rid", theirs}}).is_error);
}

}  // namespace
}  // namespace quillora::shell::testing
