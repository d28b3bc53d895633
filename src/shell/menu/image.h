// Image: an uncompressed RGBA picture that pages hold by resource id (plugin:image|new) and
// that other families take where they need a picture (a menu item's icon, for example).
// Immutable once made, so any number of users may share it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/result.h"
#include "shell/menu/resource.h"

namespace quillora::shell::menu {

class Image final : public Resource {
 public:
  // The largest width or height accepted: more than any icon or picture a window shows needs,
  // and small enough that a row of pixels fits the platforms' int-sized strides.
  static constexpr std::uint32_t kMaxSide = 16384;

  // Checks the sizes (1 to kMaxSide each) and that `rgba` holds exactly width x height x 4
  // bytes; the error says which check failed.
  static Result<std::shared_ptr<Image>> make(std::uint64_t width, std::uint64_t height,
                                             std::vector<std::uint8_t> rgba);

  std::string_view kind_name() const override { return "image"; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  const std::vector<std::uint8_t>& rgba() const { return rgba_; }

 private:
  Image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba)
      : width_(width), height_(height), rgba_(std::move(rgba)) {}

  std::uint32_t width_;
  std::uint32_t height_;
  std::vector<std::uint8_t> rgba_;
};

}  // namespace quillora::shell::menu
