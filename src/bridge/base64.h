// Base64 text (the standard alphabet, with "=" padding) for bytes that cross the message
// channel: JSON has no bytes, and a string of base64 digits is a third longer than the bytes
// where an array of numbers is up to four times longer and costs far more to write and read.
#pragma once

#include "bridge/request.h"
#include "common/result.h"

namespace quillora::bridge {

std::string to_base64(const Bytes& bytes);
// Writes the base64 text of `bytes` at the end of `text`: for megabytes, one copy fewer than
// appending to_base64().
void append_base64(std::string& text, const Bytes& bytes);

// Reads padded base64 text. Fails, naming what is wrong and where, on a length that is not a
// multiple of four, a character outside the alphabet, or padding anywhere but the last two
// places.
Result<Bytes> from_base64(std::string_view text);

}  // namespace quillora::bridge
