// The default window icon's pixels: the first (32x32) picture of icons/icon.ico, decoded to
// straight RGBA at build time and kept in the executable's read-only data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillora::settings {

inline constexpr std::uint32_t kWindowIconSize = 32;
inline constexpr std::size_t kWindowIconBytes = std::size_t{kWindowIconSize} * kWindowIconSize * 4;

extern const std::uint8_t kWindowIconRgba[kWindowIconBytes];

}  // namespace quillora::settings
