// ResourceTable: the native objects pages hold by resource id (images, menus, menu items).
//
// The shell runtime owns one table (ShellContext::resources()); the image, menu and resources
// families share it. Ids come from a counter and are never reused, so a stale id can only
// miss, never reach another object.
// Each entry remembers the window whose page created it: the entries of a window are released
// with it. Releasing an entry drops the page's handle only; an object still used elsewhere
// (an item inside a menu, a menu shown as a menu bar) lives on with its user.
//
// REQUIRES: main thread (no locking).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"
#include "shell/menu/resource.h"

namespace quillora::shell::families {

using menu::Resource;
using menu::ResourceId;

class ResourceTable {
 public:
  // Adds `resource` under a fresh id, owned by the window labelled `owner`.
  ResourceId add(std::shared_ptr<Resource> resource, std::string owner);
  // Puts `resource` back under the id it had before it was released.
  // REQUIRES: `id` came from add() of this table.
  void restore(ResourceId id, std::shared_ptr<Resource> resource, std::string owner);

  // The object, or an error naming the id ("resource id 7 not found").
  Result<std::shared_ptr<Resource>> find(ResourceId id) const;
  // The object as a T, or an error saying what it is instead ("resource id 7 is a menu, not
  // an image"). `wanted` names T in that text.
  template <typename T>
  Result<std::shared_ptr<T>> get(ResourceId id, std::string_view wanted) const {
    auto found = find(id);
    if (!found) return Error{found.error()};
    if (auto typed = std::dynamic_pointer_cast<T>(*found)) return typed;
    return wrong_kind(id, **found, wanted);
  }
  bool contains(ResourceId id) const { return entries_.count(id) != 0; }

  // Releases one entry; an error when there is none.
  Result<void> close(ResourceId id);
  // Releases every entry owned by the window labelled `owner`; returns how many.
  std::size_t close_owned_by(std::string_view owner);

  std::size_t size() const { return entries_.size(); }

 private:
  static Error wrong_kind(ResourceId id, const Resource& found, std::string_view wanted);

  struct Entry {
    std::shared_ptr<Resource> resource;
    std::string owner;
  };
  std::map<ResourceId, Entry> entries_;
  ResourceId next_id_ = 1;
};

}  // namespace quillora::shell::families
