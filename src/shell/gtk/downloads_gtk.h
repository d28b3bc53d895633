// Downloads: a page's download (a link with `download`, an attachment, a type the engine does
// not show) is saved into the user's download folder (XDG user dirs, made when missing; the
// home folder when there is none), under a name no existing file has ("name (1).ext"). While it
// runs, its bytes go to
// "<name>.part" beside it, renamed to the final name only once complete, so a failed or
// cancelled download never leaves a partial file under the final name.
//
// A small "Downloads" window beside the page's window shows each download's progress and can
// cancel it; once done it offers to open the file or its folder. The window's title says what
// happened last ("Downloading name (40%)", "Downloaded name", "Download failed: name").
//
// A page starts at most a few downloads on its own: more are cancelled (and counted in the
// window) until the user presses a mouse button or key in its view.
//
// REQUIRES: called on the main thread.
#pragma once

#include <webkit2/webkit2.h>

namespace quillora::shell::gtk {

// Handles every download of `context`'s web views from now on.
void handle_downloads(WebKitWebContext* context);

}  // namespace quillora::shell::gtk
