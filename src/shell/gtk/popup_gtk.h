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
// A pop-up's title names the site it shows, so that the user sees who gets what they type: the
// page's title (cut to 80 characters) and the origin of its document, "Sign in - Example ID
// (id.example.com)"; a page that is not https is marked, "Not secure: Sign in
// (http://id.example.com)". An untitled page shows its site only, never its path or query.
//
// Links marked for a new tab are not pop-ups: the link script hands them to the default
// browser, and the engine's own new-window request for such a click is refused here.
//
// REQUIRES: called on the main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace quillora::shell::gtk {

// What a pop-up web view gets once it exists, before its page loads (the per-page services of
// the web platform, which pop-ups share with the main window).
using PopupViewSetup = std::function<void(WebKitWebView*)>;

// Lets pages in `opener` open pop-ups; `setup` runs for each pop-up's web view, and the
// pop-ups' own pop-ups are allowed the same way.
void allow_popups(WebKitWebView* opener, PopupViewSetup setup);

// What a page that is not https has before its pop-up's title.
inline constexpr const char* kNotSecureMark = "Not secure: ";

// The pop-up's title for a page titled `page_title` (null or empty: none) whose document has
// `origin` (empty: none known).
std::string popup_title(const char* page_title, const std::string& origin);

// Whether a pop-up opened from `view` (or from one of its pop-ups) is still open. A posted
// message that reaches `view`'s handler meanwhile may come from any of them.
bool has_open_popups(WebKitWebView* view);

}  // namespace quillora::shell::gtk
