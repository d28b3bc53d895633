/*
 * Pins down how a command string splits into a family and an operation, which strings count as
 * family commands at all, and that a name built from two parts parses back into them.
 */
#include "common/command_name.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

TEST(CommandName, SplitsFamilyOperations) {
  struct Case {
    std::string_view command, family, operation;
  };
  // Without a bar the operation is empty, and "plugin:|" still parses, with both parts empty. A
  // second bar ends the operation, so "extra" is dropped.
  const Case cases[] = {
      {"plugin:shell|open", "shell", "open"}, {"plugin:menu|set_text|extra", "menu", "set_text"},
      {"plugin:event", "event", ""},          {"plugin:|", "", ""},
      {"plugin:window|", "window", ""},
  };
  for (const Case& c : cases) {
    auto parsed = parse_family_command(c.command);
    ASSERT_TRUE(parsed) << c.command;
    EXPECT_EQ(parsed->family, c.family) << c.command;
    EXPECT_EQ(parsed->operation, c.operation) << c.command;
    EXPECT_TRUE(is_family_command(c.command));
  }
}

// The prefix is matched with its case and from the first byte.
TEST(CommandName, ApplicationCommandsAreNotFamilyOperations) {
  for (std::string_view command :
       {"greet", "Plugin:shell|open", "plugin", " plugin:shell|open", ""}) {
    EXPECT_FALSE(parse_family_command(command)) << command;
    EXPECT_FALSE(is_family_command(command)) << command;
  }
}

TEST(CommandName, BuildsTheNameItParses) {
  const std::string command = family_command("path", "join");
  EXPECT_EQ(command, "plugin:path|join");
  auto parsed = parse_family_command(command);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->family, "path");
  EXPECT_EQ(parsed->operation, "join");
}

}  // namespace
}  // namespace quillora
