// The bridge's URL scheme on WebKitGTK: ipc://localhost/<command>.
#pragma once

#include <webkit2/webkit2.h>

namespace quillora::shell::gtk {

class GtkBackend;

// Registers the scheme on `context` as secure (https pages may call it) and CORS-enabled, and
// routes its requests to the window whose web view made them.
void register_bridge_scheme(WebKitWebContext* context, GtkBackend* backend);

}  // namespace quillora::shell::gtk
