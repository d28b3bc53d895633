// Plain geometry values the shell and its families pass around. Physical pixels unless a name
// says otherwise.
#pragma once

#include <cstdint>
#include <string>

namespace quillora::shell {

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct Monitor {
  std::string name;
  PhysicalPosition position;
  PhysicalSize size;
  double scale_factor = 1.0;
};

}  // namespace quillora::shell
