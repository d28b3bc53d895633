// Reading long arrays of byte values straight into bytes.
//
// Pages send pixels and file contents inside JSON arguments as arrays of numbers 0 to 255
// (a Uint8Array becomes one), often millions long. Read as a JSON tree, every number becomes a
// node of its own; read here, such an array becomes one byte string held in the tree as a
// binary value (a "byte run"), which the JSON text of a page can never produce otherwise.
// Readers that want the value as the page wrote it expand the runs back into arrays of
// numbers; readers that want bytes take the run as it is.
#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "common/result.h"

namespace quillora::bridge {

// Arrays shorter than this are read as ordinary arrays: a run only pays off for long ones.
inline constexpr std::size_t kMinByteRun = 256;

// parse_json(text, enclosing_levels) with every array of at least kMinByteRun integers 0 to 255
// (written as plain decimal numbers) held as a byte run. The same texts succeed and fail, with
// the same messages, as with parse_json; expanding the runs gives parse_json's value.
Result<nlohmann::json> parse_json_with_byte_runs(std::string_view text,
                                                 std::size_t enclosing_levels = 0);

// Whether `value` holds a byte run anywhere.
bool has_byte_runs(const nlohmann::json& value);

// Replaces every byte run inside `value` by the array of numbers it stands for.
void expand_byte_runs(nlohmann::json& value);

}  // namespace quillora::bridge
