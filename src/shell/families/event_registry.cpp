#include "shell/families/event_registry.h"

#include <string>

#include "bridge/page_script.h"

namespace quillora::shell::families {

// event_registry.js as embedded, with the mark for the bridge's global object.
extern const std::string_view kEventRegistrySource;

namespace {

// Filled in once, at start-up; the embedded source is constant data, ready before this runs.
const std::string& filled_event_registry() {
  static const std::string script =
      bridge::with_bridge_global(kEventRegistrySource, "event_registry.js");
  return script;
}

}  // namespace

const std::string_view kEventRegistryScript = filled_event_registry();

}  // namespace quillora::shell::families
