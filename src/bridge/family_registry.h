// The registered command families, by name, in registration order.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "bridge/invocation.h"

namespace quillora::bridge {

class FamilyRegistry {
 public:
  // A second family of the same name is a start-up error.
  Result<void> add(std::unique_ptr<CommandFamily> family);
  CommandFamily* find(std::string_view name) const;
  std::vector<std::string_view> names() const;

 private:
  std::vector<std::unique_ptr<CommandFamily>> families_;
};

}  // namespace quillora::bridge
