// The fatal report for a user who cannot see standard error: a Windows program started from
// the Start menu has no console, so what it writes there goes nowhere. On Windows the text
// written to standard error is kept, and shown in a message box when the process ends with a
// fatal status and has no standard error to show it; elsewhere these do nothing.
#pragma once

#include <string_view>

namespace quillora::platform {

#ifdef _WIN32
// Keeps `text`, written to standard error, for the message box (the last few KB). Thread-safe.
void keep_error_text(std::string_view text);

// Shows the kept text in a message box, and waits until it is closed, when the process has no
// standard error handle (no console, nothing redirected) and text was kept.
void show_kept_errors_without_console();
#else
inline void keep_error_text(std::string_view) {}
inline void show_kept_errors_without_console() {}
#endif

}  // namespace quillora::platform
