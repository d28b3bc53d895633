// The names pages invoke. A family's operation is named "plugin:<family>|<operation>"; any
// other name is one of the application's own commands. The bridge dispatches on this split,
// the access policy enforces its entries for every family name, and error texts quote the
// operation part.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillora {

inline constexpr std::string_view kFamilyCommandPrefix = "plugin:";

struct FamilyCommand {
  std::string_view family;
  std::string_view operation;
};

// Whether `command` names a family's operation (starts with "plugin:").
bool is_family_command(std::string_view command);

// "plugin:<family>|<operation>|..." split into family and operation: further pieces are ignored
// and a missing "|" gives the empty operation. Nothing for the application's commands. The
// parts point into `command`.
std::optional<FamilyCommand> parse_family_command(std::string_view command);

// "plugin:<family>|<operation>".
std::string family_command(std::string_view family, std::string_view operation);

}  // namespace quillora
