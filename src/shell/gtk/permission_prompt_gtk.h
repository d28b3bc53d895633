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

// Requests are judged by the origin of the document that made them (document_origin_gtk.h),
// never by the address the view is navigating to: track_document_origin() must run for `view`
// first.
void handle_permission_requests(WebKitWebView* view, PermissionStore& store);

}  // namespace quillora::shell::gtk
