// The built-in operations that pages may call: the one table of the policy's keys.
//
// Each key is "plugin:<family>|<operation>" and is allowed, for local pages of the window
// "main" only, exactly as written: keys compare byte for byte.
#pragma once

#include <span>
#include <string_view>

namespace quillora::policy {

// The 84 allowed keys, grouped by family in the table's order (not sorted).
std::span<const std::string_view> allowed_operation_keys();

// The window label pattern of every allowed key.
inline constexpr std::string_view kAllowedWindowPattern = "main";

}  // namespace quillora::policy
