// Window settings into a window plan: what the shell builds from one WindowSettings entry (the
// start address, profile folder and engine flags worked out here), then asks the shell to create.
//
// create_window runs on the main thread once the event loop is ready; the other functions are
// pure and may run anywhere.
#pragma once

#include <optional>
#include <string>

#include "common/result.h"
#include "settings/app_settings.h"
#include "shell/shell_context.h"

namespace quillora::window_plan {

// Creates the window and its web view (title, size, icon, start address, profile folder,
// engine flags). An error means the web view could not be made.
Result<void> create_window(const settings::WindowSettings& window, shell::ShellContext& shell);

// The address the web view loads: the base address (the release start address, or the
// development address in a development build) unchanged when `content_path` is exactly
// "index.html", else `content_path` resolved against it.
Result<std::string> resolve_start_address(const std::string& content_path,
                                          const settings::AppSettings& settings);

// The per-user local data folder followed by the identifier; nothing when the system cannot
// name the per-user folder.
std::optional<std::string> profile_folder(const std::string& identifier);

// The launch flags for the web-view engine: the window's replacement text when it has one,
// else the defaults (features off, media autoplay allowed) plus the window's proxy.
std::string engine_launch_flags(const settings::WindowSettings& window);

}  // namespace quillora::window_plan
