/*
 * Asks the app family for name, version and shell version through a fake context whose constructor
 * sets the first two.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "shell/families/app_family.h"
#include "shell/families/families.h"

namespace quillora::shell::testing {
namespace {

TEST(AppFamily, AnswersTheIdentityFromTheSettingsAndTheShellsVersion) {
  FakeContext context;
  auto family = make_app_family(context);
  EXPECT_EQ(call(*family, "name", {}).value, "quillora");
  EXPECT_EQ(call(*family, "version", {}).value, "2.3.4-beta.1");
  EXPECT_EQ(call(*family, "shell_version", {}).value, "1.0.0");
  // The family declines this operation, so only `handled` is checked here.
  EXPECT_FALSE(call(*family, "default_window_icon", {}).handled);
}

}  // namespace
}  // namespace quillora::shell::testing
