// The origin of the document a web view shows. WebKitGTK names the view's address as soon as
// a navigation is under way (and after each redirect), while the old document still runs and
// can still ask for things; what a request or a title is judged by is the document that was
// last committed, recorded here at load-committed.
//
// REQUIRES: called on the main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace quillora::shell::gtk {

// Records, from now on, the origin of each document `view` commits. Call it before the view
// loads anything.
void track_document_origin(WebKitWebView* view);

// The committed document's origin ("scheme://host[:port]"); empty before the first commit,
// for an opaque origin and for a view that is not tracked.
std::string document_origin(WebKitWebView* view);

// The origin of `address`, serialized as above; empty when it has none.
std::string origin_of_address(const char* address);

}  // namespace quillora::shell::gtk
