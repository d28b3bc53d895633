// The bridge's URL scheme on WebKitGTK: ipc://localhost/<command>.
#pragma once

#include <webkit2/webkit2.h>

namespace quillora::shell::gtk {

class GtkBackend;

// Registers the scheme on `context` as secure (https pages may call it) and CORS-enabled, and
// routes its requests to the window whose web view made them.
void register_bridge_scheme(WebKitWebContext* context, GtkBackend* backend);

// Answers a request that waited unanswered until the window's list of such requests was full:
// 503 with a plain-text reason. Takes over the caller's reference.
void answer_evicted_request(WebKitURISchemeRequest* request);

}  // namespace quillora::shell::gtk
