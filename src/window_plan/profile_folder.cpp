/*
 * Joins the local data folder and the identifier, adding a separator only where one is lacking.
 */
#include "platform/folders.h"
#include "window_plan/window_plan.h"

namespace quillora::window_plan {

std::optional<std::string> profile_folder(const std::string& identifier) {
  auto base = platform::local_data_folder();
  if (!base) return std::nullopt;
  std::string folder = *base;
  // back() on an empty string is undefined, so emptiness is tested first.
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') {
    folder += platform::kPathSeparator;
  }
  return folder + identifier;
}

}  // namespace quillora::window_plan
