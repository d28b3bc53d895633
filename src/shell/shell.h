// The shell's run operation: from the start-up record and the settings to a running event
// loop, and from the loop's end to the end of the process.
#pragma once

#include <string_view>

#include "settings/app_settings.h"
#include "shell/shell_context.h"
#include "shell/startup_record.h"

namespace quillora::shell {

// The shell's own name, as it appears in thread names and start-up messages.
inline constexpr std::string_view kShellName = "Nib";

// In this order: creates the event loop on the calling thread; registers the built-in
// families (path, event, window, webview, app, resources, image, menu) and then the bridge's
// data-channel family; initialises the registered features in registration order; runs the
// loop. When the loop is ready it calls `create_window` for the windows of the settings.
//
// Never returns: the process ends inside, with the loop's status (0 after the last window
// closed), or with 101 after a fatal error. If the shell cannot be built, this throws
// FatalError("error while running Nib application: <description>").
[[noreturn]] void run_shell(StartupRecord record, settings::AppSettings settings,
                            WindowCreator create_window);

}  // namespace quillora::shell
