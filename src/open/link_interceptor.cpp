#include "open/link_interceptor.h"

#include <string_view>

#include "bridge/page_bridge.h"
#include "common/fatal.h"

namespace quillora::open {

extern const std::string_view kLinkInterceptorSource;

namespace {
// The script names the bridge's global object through this mark, so the name stays defined
// in one place, next to the bootstrap that creates the object.
constexpr std::string_view kGlobalObjectMark = "@BRIDGE_GLOBAL_OBJECT@";
}  // namespace

std::string link_interceptor_script() {
  std::string script(kLinkInterceptorSource);
  const std::size_t at = script.find(kGlobalObjectMark);
  if (at == std::string::npos) throw FatalError("link_interceptor.js lost its global object mark");
  script.replace(at, kGlobalObjectMark.size(), bridge::wire::kGlobalObject);
  return script;
}

}  // namespace quillora::open
