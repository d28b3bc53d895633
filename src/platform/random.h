// Bytes from the operating system's cryptographically secure random source.
// Thread-safe; may be called from any thread.
#pragma once

#include <cstdint>
#include <span>

#include "common/result.h"

namespace quillora::platform {

// Fills `out` completely, or fails with the system's description of why it could not.
Result<void> fill_random(std::span<std::uint8_t> out);

}  // namespace quillora::platform
