// The page script of the shell's events (event_registry.js, embedded at build time, with the
// name of the bridge's global object written in). The shell adds it to every top-level
// document right after the bridge bootstrap.
#pragma once

#include <string>

namespace quillora::shell::families {

// Filled in on the first call (when the first window is made), not during static
// initialisation, so that a fault in it reaches the fatal report like any other.
const std::string& event_registry_script();

}  // namespace quillora::shell::families
