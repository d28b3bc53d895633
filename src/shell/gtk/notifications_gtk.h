// Desktop notifications: a page's `new Notification(...)` (for a site the user allowed) goes to
// the desktop's notification service (org.freedesktop.Notifications on the session bus).
// Clicking it tells the page (its "click" event) and brings the page's window to the front; a
// page closing its notification takes it off the desktop, and the desktop closing it tells the
// page. Without a session bus or a notification service nothing is shown, and nothing fails.
//
// REQUIRES: called on the main thread.
#pragma once

#include <webkit2/webkit2.h>

namespace quillora::shell::gtk {

void show_notifications_on_desktop(WebKitWebView* view);

}  // namespace quillora::shell::gtk
