/*
 * Produces the page script by handing the embedded source and its file name to the bridge's
 * helper.
 */
#include "open/link_interceptor.h"

#include <string_view>

#include "bridge/page_script.h"

namespace quillora::open {

extern const std::string_view kLinkInterceptorSource;

std::string link_interceptor_script() {
  return bridge::with_bridge_global(kLinkInterceptorSource, "link_interceptor.js");
}

}  // namespace quillora::open
