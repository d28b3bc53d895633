/*
 * Checks that objects made by one family can be released by another, because both reach them
 * through the same context. The image family creates an object and returns its id; the resources
 * family releases it, either on a close call or when the owning window is destroyed. After that
 * the image family no longer finds the id.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "shell/families/families.h"
#include "shell/families/resource_table.h"

namespace quillora::shell::testing {
namespace {

using nlohmann::json;

// The smallest valid image: one pixel of four channel bytes, so the rgba length equals width times
// height times 4.
json one_pixel() { return {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}}; }

TEST(ResourcesFamily, CloseReleasesOnceThenTheIdIsUnknown) {
  FakeContext context;
  auto resources = make_resources_family(context);
  auto images = make_image_family(context);
  auto rid = call(*images, "new", one_pixel()).value.get<std::uint64_t>();

  // A successful close answers null. The id is then unknown to both families, with the same text
  // from each.
  EXPECT_EQ(call(*resources, "close", {{"rid", rid}}).value, nullptr);
  const std::string gone = "resource id " + std::to_string(rid) + " not found";
  EXPECT_EQ(call(*resources, "close", {{"rid", rid}}).error(), gone);
  EXPECT_EQ(call(*images, "rgba", {{"rid", rid}}).error(), gone);
  EXPECT_EQ(call(*resources, "close", {}).error(),
            "invalid args `rid` for command `close`: command close missing required key rid");
}

// The families hear of windows through one list, in the order they registered: a listener
// added before the resources family and one added after both still hear of a closing window.
TEST(ResourcesFamily, AClosingWindowReleasesItsObjectsAndOthersStillHearOfIt) {
  // Keeps a reference to the shared list, so several recorders write into one sequence and their
  // relative order can be compared.
  struct Recorder final : WindowListener {
    Recorder(std::vector<std::string>& heard, std::string name) : heard(heard), name(name) {}
    void window_destroyed(NativeWindow& w) override { heard.push_back(name + ":" + w.label()); }
    std::vector<std::string>& heard;
    std::string name;
  };
  FakeContext context;
  std::vector<std::string> heard;
  context.add_window_listener(std::make_shared<Recorder>(heard, "before"));
  auto resources = make_resources_family(context);
  context.add_window_listener(std::make_shared<Recorder>(heard, "after"));
  auto images = make_image_family(context);
  FakeWindow& main = context.add_window("main");
  FakeWindow& other = context.add_window("other");
  // The last argument is the calling window, which becomes the owner of the new image. That is why
  // destroying "main" below takes this image and leaves the other one.
  auto mine = call(*images, "new", one_pixel(), "main").value.get<std::uint64_t>();
  auto theirs = call(*images, "new", one_pixel(), "other").value.get<std::uint64_t>();

  // The event goes straight to the listener list. Both recorders must hear it, which shows that
  // the listener between them neither replaces the earlier one nor stops the later one.
  context.window_listeners_.window_destroyed(main);
  EXPECT_EQ(heard, (std::vector<std::string>{"before:main", "after:main"}));
  EXPECT_TRUE(call(*images, "size", {{"rid", mine}}).is_error);
  EXPECT_FALSE(call(*images, "size", {{"rid", theirs}}).is_error);
  context.window_listeners_.window_destroyed(other);
  EXPECT_TRUE(call(*images, "size", {{"rid", theirs}}).is_error);
}

}  // namespace
}  // namespace quillora::shell::testing
