/*
 * Keeps the families in a vector and finds one by comparing names in turn; add() runs the same
 * search first, so a name belongs to at most one family.
 */
#include "bridge/family_registry.h"

namespace quillora::bridge {

Result<void> FamilyRegistry::add(std::unique_ptr<CommandFamily> family) {
  if (find(family->name()) != nullptr) {
    return make_error("a command family named " + std::string(family->name()) +
                      " is already registered");
  }
  families_.push_back(std::move(family));
  return {};
}

// The registry keeps ownership. Families are never removed, so the pointer stays good while the
// registry lives.
CommandFamily* FamilyRegistry::find(std::string_view name) const {
  for (const auto& family : families_) {
    if (family->name() == name) return family.get();
  }
  return nullptr;
}

std::vector<std::string_view> FamilyRegistry::names() const {
  std::vector<std::string_view> names;
  names.reserve(families_.size());
  for (const auto& family : families_) names.push_back(family->name());
  return names;
}

}  // namespace quillora::bridge
