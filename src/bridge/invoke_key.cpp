/*
 * Makes a random key as text, compares a received key with the expected one, and reports a
 * mismatch on stderr.
 */
#include "bridge/invoke_key.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "common/fatal.h"
#include "common/z85.h"
#include "platform/random.h"

namespace quillora::bridge {

std::string make_invoke_key() {
  std::array<std::uint8_t, 16> bytes{};
  if (auto filled = platform::fill_random(bytes); !filled) {
    throw FatalError("failed to create the invocation key: " + filled.error());
  }
  // Z85 takes lengths divisible by four, so these 16 bytes always encode, to 20 characters.
  return *z85::encode(bytes);
}

bool invoke_key_matches(std::string_view expected, std::string_view received) {
  if (expected.size() != received.size()) return false;
  unsigned char difference = 0;
  // Runs through every character even after a mismatch, so the time taken does not show where the
  // keys differ.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    difference |= static_cast<unsigned char>(expected[i] ^ received[i]);
  }
  return difference == 0;
}

void report_wrong_invoke_key(std::string_view transport, std::string_view received) {
  // Prints only the received key's length, never its text.
  std::fprintf(stderr,
               "page bridge: ignored a request over the %.*s transport that carried a wrong "
               "invocation key (%zu characters)\n",
               static_cast<int>(transport.size()), transport.data(), received.size());
}

}  // namespace quillora::bridge
