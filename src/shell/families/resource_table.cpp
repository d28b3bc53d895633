/*
 * Keeps shared objects in a map keyed by a running id, each beside its owner's label. Finding or
 * closing an unknown id is an error, while releasing by owner just counts, so an owner with no
 * entries gives 0.
 */
#include "shell/families/resource_table.h"

#include <iterator>

namespace quillora::shell::families {
namespace {

std::string with_article(std::string_view noun) {
  // The empty check comes first because front() on an empty view is undefined. Only the first
  // letter decides: "image" gives "an image", "menu" gives "a menu".
  bool vowel =
      !noun.empty() && std::string_view("aeiou").find(noun.front()) != std::string_view::npos;
  return (vowel ? "an " : "a ") + std::string(noun);
}

}  // namespace

ResourceId ResourceTable::add(std::shared_ptr<Resource> resource, std::string owner) {
  ResourceId id = next_id_++;
  entries_[id] = Entry{std::move(resource), std::move(owner)};
  return id;
}

void ResourceTable::restore(ResourceId id, std::shared_ptr<Resource> resource, std::string owner) {
  // Leaves next_id_ alone, since an id from add() is already below the counter.
  entries_[id] = Entry{std::move(resource), std::move(owner)};
}

Result<std::shared_ptr<Resource>> ResourceTable::find(ResourceId id) const {
  auto it = entries_.find(id);
  if (it == entries_.end()) return make_error("resource id " + std::to_string(id) + " not found");
  return it->second.resource;
}

Error ResourceTable::wrong_kind(ResourceId id, const Resource& found, std::string_view wanted) {
  return make_error("resource id " + std::to_string(id) + " is " + with_article(found.kind_name()) +
                    ", not " + with_article(wanted));
}

Result<void> ResourceTable::close(ResourceId id) {
  if (entries_.erase(id) == 0) {
    return make_error("resource id " + std::to_string(id) + " not found");
  }
  return {};
}

std::size_t ResourceTable::close_owned_by(std::string_view owner) {
  std::size_t released = 0;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.owner == owner) {
      // erase() returns the following entry; incrementing the erased iterator would be undefined.
      it = entries_.erase(it);
      ++released;
    } else {
      ++it;
    }
  }
  return released;
}

}  // namespace quillora::shell::families
