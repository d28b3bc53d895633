// Permission prompts: a page asking for notifications, the location, the camera, the
// microphone, the screen or the clipboard's contents gets a small native prompt naming the site
// (its origin) and the permission. "Allow" and "Block" are remembered per origin in the
// PermissionStore; closing the prompt answers no this time and remembers nothing. A page that
// is not on screen (a pop-up not shown yet) is refused without a prompt. Other requests keep
// the engine's default, which refuses them.
//
// REQUIRES: called on the main thread. `store` outlives the web view.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/permission_store.h"

namespace quillora::shell::gtk {

void handle_permission_requests(WebKitWebView* view, PermissionStore& store);

// The origin of the document `view` shows ("scheme://host[:port]"), empty for an opaque one.
std::string shown_origin(WebKitWebView* view);

}  // namespace quillora::shell::gtk
