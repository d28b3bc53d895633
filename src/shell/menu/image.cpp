/*
 * Checks raw RGBA pixels and their stated size before wrapping them in a shared image; a failed
 * check returns an error and makes no object.
 */
#include "shell/menu/image.h"

#include <string>

namespace quillora::shell::menu {

Result<std::shared_ptr<Image>> Image::make(std::uint64_t width, std::uint64_t height,
                                           std::vector<std::uint8_t> rgba) {
  if (width == 0 || height == 0) {
    return make_error("an image needs a width and a height of at least 1 pixel");
  }
  // Must come before the product and the 32-bit casts below, which rely on both sides being small.
  if (width > kMaxSide || height > kMaxSide) {
    return make_error("an image may be at most " + std::to_string(kMaxSide) + " pixels wide and " +
                      std::to_string(kMaxSide) + " pixels high");
  }
  // Both sides are at most 2^14, so the product cannot overflow.
  const std::uint64_t expected = width * height * 4;
  if (rgba.size() != expected) {
    return make_error("a " + std::to_string(width) + "x" + std::to_string(height) +
                      " image needs " + std::to_string(expected) + " RGBA bytes, got " +
                      std::to_string(rgba.size()));
  }
  // make_shared could not reach the private constructor, so new is called here, inside a member.
  return std::shared_ptr<Image>(new Image(static_cast<std::uint32_t>(width),
                                          static_cast<std::uint32_t>(height), std::move(rgba)));
}

}  // namespace quillora::shell::menu
