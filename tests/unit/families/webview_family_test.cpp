/*
 * Checks the webview queries against fake windows whose geometry is set by hand. Each webview goes
 * by the label of its window, and a call without a label is about the calling window's webview.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "shell/families/families.h"

namespace quillora::shell::testing {
namespace {

using nlohmann::json;

TEST(WebviewFamily, ListsWebviewsWithTheirWindowsAndAnswersTheirGeometry) {
  FakeContext context;
  FakeWindow& main = context.add_window("main");
  // The webview starts 24 below the top of the window, so an answer taken from the window's own
  // origin would not match.
  main.webview_position_ = {0, 24};
  main.webview_size_ = {800, 576};
  FakeWindow& other = context.add_window("other");
  other.webview_size_ = {10, 20};
  auto family = make_webview_family(context);

  EXPECT_EQ(call(*family, "get_all_webviews", {}).value,
            json::array({{{"label", "main"}, {"windowLabel", "main"}},
                         {{"label", "other"}, {"windowLabel", "other"}}}));
  EXPECT_EQ(call(*family, "webview_position", {}).value, json({{"x", 0}, {"y", 24}}));
  EXPECT_EQ(call(*family, "webview_size", {}).value, json({{"width", 800}, {"height", 576}}));
  EXPECT_EQ(call(*family, "webview_size", {{"label", "other"}}).value,
            json({{"width", 10}, {"height", 20}}));
  // The error speaks of a webview, although the label is also a window label.
  EXPECT_EQ(call(*family, "webview_size", {{"label", "x"}}).error(), "webview `x` not found");
}

TEST(WebviewFamily, DeveloperToolsAreNotAnOperation) {
  FakeContext context;
  context.add_window("main");
  auto family = make_webview_family(context);
  // The name must be unknown to the family: neither handled nor refused with an error, even though
  // a window exists to act on.
  Reply reply = call(*family, "internal_toggle_devtools", {});
  EXPECT_FALSE(reply.handled);
  EXPECT_FALSE(reply.answered);
}

}  // namespace
}  // namespace quillora::shell::testing
