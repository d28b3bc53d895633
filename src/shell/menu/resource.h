// Resource: a native object that pages hold by resource id (an image, a menu, a menu item).
// The shell's resource table keeps them; the backends draw some of them (menus and their
// icons). Immutable kinds may be shared by any number of users; see each kind for its thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace quillora::shell::menu {

using ResourceId = std::uint64_t;

class Resource {
 public:
  virtual ~Resource() = default;
  // What the object is, in the words error texts use: "image", "menu", "check item", ...
  virtual std::string_view kind_name() const = 0;
};

}  // namespace quillora::shell::menu
