/*
 * Splits and joins command names with plain text searches, without checking that either part is
 * non-empty.
 */
#include "common/command_name.h"

namespace quillora {

bool is_family_command(std::string_view command) {
  return command.starts_with(kFamilyCommandPrefix);
}

std::optional<FamilyCommand> parse_family_command(std::string_view command) {
  if (!is_family_command(command)) return std::nullopt;
  std::string_view rest = command.substr(kFamilyCommandPrefix.size());
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos) return FamilyCommand{rest, {}};
  std::string_view operation = rest.substr(bar + 1);
  // Without a second bar, find gives npos and substr keeps everything; with one, "plugin:a|b|c"
  // gives family "a" and operation "b".
  operation = operation.substr(0, operation.find('|'));
  return FamilyCommand{rest.substr(0, bar), operation};
}

std::string family_command(std::string_view family, std::string_view operation) {
  std::string name(kFamilyCommandPrefix);
  name.append(family).append("|").append(operation);
  return name;
}

}  // namespace quillora
