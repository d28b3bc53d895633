// What a web view gets of the web platform beyond the page itself: pop-ups, permission
// prompts, downloads and desktop notifications. The window calls attach_web_platform once for
// its web view; pop-ups get the same services (but never the bridge).
//
// REQUIRES: called on the main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace quillora::shell::gtk {

// `profile_folder` is the web view's profile (none: the engine's default location); what the
// user decides about sites is remembered there.
void attach_web_platform(WebKitWebView* view, const std::optional<std::string>& profile_folder);

// Whether a message posted on `view`'s channel may have come from one of its pop-ups rather
// than from `view`'s own page; such a message must not be taken as the page's.
bool message_may_come_from_popup(WebKitWebView* view);

}  // namespace quillora::shell::gtk
