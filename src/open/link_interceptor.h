// LinkInterceptor: the page script that turns clicks on new-tab links into open requests.
// The script itself is link_interceptor.js, embedded at build time.
#pragma once

#include <string>

namespace quillora::open {

// The script, ready to add to a document: the bridge's global object name filled in.
std::string link_interceptor_script();

}  // namespace quillora::open
