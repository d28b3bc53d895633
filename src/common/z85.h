// Z85: the printable encoding of ZeroMQ RFC 32, four bytes to five characters.
//
// The bridge writes its per-launch invocation key in Z85 so that it can sit inside a script
// literal and an HTTP header without escaping. Pure functions, safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillora::z85 {

// Encodes `bytes`; nothing when their count is not a multiple of 4.
std::optional<std::string> encode(std::span<const std::uint8_t> bytes);

// Decodes `text`; nothing when its length is not a multiple of 5, a character lies outside the
// alphabet, or a group stands for a value above 2^32 - 1.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace quillora::z85
