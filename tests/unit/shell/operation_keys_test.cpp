// The operations pages reach and the access policy's keys are written in two tables (each
// family's own, and the policy's). Both must name the same operations: an allowed key without
// a handler is an operation that cannot work, a handler without a key one that no page can
// ever call.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "../families/fakes.h"
#include "common/command_name.h"
#include "open/external_open.h"
#include "policy/allowed_operations.h"
#include "shell/builtin_families.h"

namespace quillora::shell {
namespace {

// Allowed keys that no handler answers, on purpose. The tray family is not part of this shell:
// its keys pass the policy and the request is then answered as for an unknown family.
// Developer tools are not the page's to open: the webview family leaves that one operation out,
// so it is answered as an unknown command.
constexpr std::string_view kKeysWithoutFamily = "tray";
constexpr std::string_view kKeysWithoutHandler[] = {"plugin:webview|internal_toggle_devtools"};

bool known_without_handler(std::string_view key, const FamilyCommand& command) {
  return command.family == kKeysWithoutFamily ||
         std::find(std::begin(kKeysWithoutHandler), std::end(kKeysWithoutHandler), key) !=
             std::end(kKeysWithoutHandler);
}

// Every operation the program registers for pages: the built-in families and those of the
// features the application adds.
std::set<std::string> registered_operations(testing::FakeContext& context) {
  auto families = make_builtin_families(context);
  auto feature = open::make_external_open_feature();
  EXPECT_TRUE(feature->setup(context, nullptr));
  families.push_back(feature->make_family());

  std::set<std::string> commands;
  for (const auto& family : families) {
    for (std::string_view operation : family->operations()) {
      EXPECT_TRUE(commands.insert(family_command(family->name(), operation)).second)
          << "registered twice: " << family_command(family->name(), operation);
    }
  }
  return commands;
}

// One line for each operation that is only in one of the two tables.
std::vector<std::string> disagreements(std::span<const std::string_view> keys,
                                       const std::set<std::string>& registered) {
  std::vector<std::string> found;
  std::set<std::string, std::less<>> allowed;
  for (std::string_view key : keys) {
    allowed.insert(std::string(key));
    auto command = parse_family_command(key);
    if (!command) {
      found.push_back("not an operation key: " + std::string(key));
    } else if (known_without_handler(key, *command)) {
      if (registered.contains(std::string(key))) found.push_back("handled: " + std::string(key));
    } else if (!registered.contains(std::string(key))) {
      found.push_back("allowed but not handled: " + std::string(key));
    }
  }
  for (const std::string& command : registered) {
    if (!allowed.contains(command)) found.push_back("handled but not allowed: " + command);
  }
  return found;
}

TEST(OperationKeys, EveryAllowedOperationHasAHandlerAndEveryHandlerAKey) {
  testing::FakeContext context;
  EXPECT_EQ(disagreements(policy::allowed_operation_keys(), registered_operations(context)),
            std::vector<std::string>{});
}

TEST(OperationKeys, TheCheckNamesEitherMissingHalf) {
  constexpr std::string_view keys[] = {"plugin:path|join", "plugin:path|gone", "plugin:tray|new",
                                       "plugin:tray|set_title"};
  const std::set<std::string> registered = {"plugin:path|join", "plugin:path|extra",
                                            "plugin:tray|new"};
  EXPECT_EQ(disagreements(keys, registered),
            (std::vector<std::string>{"allowed but not handled: plugin:path|gone",
                                      "handled: plugin:tray|new",
                                      "handled but not allowed: plugin:path|extra"}));
}

}  // namespace
}  // namespace quillora::shell
