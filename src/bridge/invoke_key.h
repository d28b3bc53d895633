// The per-launch invocation key: proof that a request comes from a document that received the
// bridge's bootstrap script.
//
// Made once per launch, when the start-up record is created, and compared for every request.
#pragma once

#include <string>
#include <string_view>

namespace quillora::bridge {

// 16 bytes from the system's secure random source, as 20 Z85 characters. A failing random
// source throws FatalError.
std::string make_invoke_key();

// Compares in time that depends only on the lengths, so a page cannot find the key by timing
// its guesses.
bool invoke_key_matches(std::string_view expected, std::string_view received);

// Writes the one standard-error line for a request with another key. Neither key is written:
// secrets never go to logs.
void report_wrong_invoke_key(std::string_view transport, std::string_view received);

}  // namespace quillora::bridge
