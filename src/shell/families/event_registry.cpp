#include "shell/families/event_registry.h"

#include <string_view>

#include "bridge/page_script.h"

namespace quillora::shell::families {

// event_registry.js as embedded, with the mark for the bridge's global object.
extern const std::string_view kEventRegistrySource;

const std::string& event_registry_script() {
  static const std::string script =
      bridge::with_bridge_global(kEventRegistrySource, "event_registry.js");
  return script;
}

}  // namespace quillora::shell::families
