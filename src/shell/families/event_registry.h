// The page script of the shell's events (event_registry.js, embedded at build time, with the
// name of the bridge's global object written in). The shell adds it to every top-level
// document right after the bridge bootstrap.
#pragma once

#include <string_view>

namespace quillora::shell::families {

extern const std::string_view kEventRegistryScript;

}  // namespace quillora::shell::families
