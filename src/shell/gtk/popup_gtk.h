// Pop-ups: a window a page's script opens (window.open, a form aimed at another window) shows
// as a related web view of its opener in a new native window of this program. It shares the
// opener's engine context (the profile), keeps window.opener working both ways and closes on
// window.close().
//
// It gets no bridge. The bridge scheme does not answer it, because it is not one of the shell's
// windows. Its documents do get the opener's document scripts and message handler (WebKitGTK
// gives a related view its opener's, and cannot say which of them posted a message), so while a
// window has a pop-up open, messages on that window's channel are not taken: see
// has_open_popups().
//
// Links marked for a new tab are not pop-ups: the link script hands them to the default
// browser, and the engine's own new-window request for such a click is refused here.
//
// REQUIRES: called on the main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace quillora::shell::gtk {

// What a pop-up web view gets once it exists, before its page loads (the per-page services of
// the web platform, which pop-ups share with the main window).
using PopupViewSetup = std::function<void(WebKitWebView*)>;

// Lets pages in `opener` open pop-ups; `setup` runs for each pop-up's web view, and the
// pop-ups' own pop-ups are allowed the same way.
void allow_popups(WebKitWebView* opener, PopupViewSetup setup);

// Whether a pop-up opened from `view` (or from one of its pop-ups) is still open. A posted
// message that reaches `view`'s handler meanwhile may come from any of them.
bool has_open_popups(WebKitWebView* view);

}  // namespace quillora::shell::gtk
