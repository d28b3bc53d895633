// Decoding a request's named arguments, with the error texts pages rely on.
//
// Every failure is answered to the page as
//   "invalid args `<key>` for command `<command>`: <inner text>"
// where the inner text says what was wrong: a missing key, a bytes payload, or a value of
// another JSON type ("invalid type: integer `5`, expected a borrowed string").
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/request.h"
#include "common/result.h"

namespace quillora::bridge {

class Args {
 public:
  explicit Args(const BridgeRequest& request) : request_(request) {}

  // Required values.
  Result<std::string> string(std::string_view key) const;
  Result<double> number(std::string_view key) const;
  Result<std::uint64_t> u64(std::string_view key) const;
  Result<std::int64_t> i64(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<std::vector<std::string>> string_list(std::string_view key) const;
  Result<const nlohmann::json*> value(std::string_view key) const;  // any JSON value
  // A sequence of byte values (a page's Uint8Array arrives as one).
  Result<Bytes> byte_list(std::string_view key) const;

  // Optional values: an absent key or null gives nothing.
  Result<std::optional<std::string>> optional_string(std::string_view key) const;
  Result<std::optional<double>> optional_number(std::string_view key) const;
  Result<std::optional<std::uint64_t>> optional_u64(std::string_view key) const;
  Result<std::optional<bool>> optional_boolean(std::string_view key) const;
  const nlohmann::json* optional_value(std::string_view key) const;  // null when absent

  // "invalid args `key` for command `name`: inner", for checks of a command's own.
  Error error(std::string_view key, std::string_view inner) const;

 private:
  const BridgeRequest& request_;
};

// How the JSON reader describes a value it did not expect: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_json_value(const nlohmann::json& value);

}  // namespace quillora::bridge
