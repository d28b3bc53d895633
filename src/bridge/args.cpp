/*
 * Turns the named members of a request's JSON body into C++ values, or into an error that carries
 * the key and the command's name. The required readers get the member through value(), which
 * refuses a bytes payload and a missing key, and then check the JSON type before converting. The
 * optional readers look the key up themselves, give an empty optional for an absent key or null,
 * and otherwise apply a type check, in most cases by calling their required counterpart. Nothing
 * is kept between calls except a reference to the request, so the request must outlive the reader.
 */
#include "bridge/args.h"

#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

namespace quillora::bridge {
namespace {

// A string as the reader quotes it in its messages: in double quotes, with quotes, backslashes
// and control characters escaped.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  // Unsigned, so that the bytes of a UTF-8 sequence (0x80 and up) fail the test for control
  // characters and are copied as they are. As signed chars they would be negative, count as below
  // 0x20 and be escaped.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escape[16];
          std::snprintf(escape, sizeof escape, "\\u{%x}", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

// For a number outside the target's range, such as -1 read as u64: "invalid value: integer `-1`,
// expected u64". byte_list() also uses it for every element it refuses, even one that is no
// number.
std::string invalid_value(const nlohmann::json& value, std::string_view expected) {
  return "invalid value: " + describe_json_value(value) + ", expected " + std::string(expected);
}

}  // namespace

// Scalars are shown with their value, but arrays and objects only by kind, so their contents never
// swell a message. A string is quoted at full length.
std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string:
      return "string " + quoted(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    case nlohmann::json::value_t::binary:
      return "byte array";
    case nlohmann::json::value_t::discarded:
      break;
  }
  return "unit value";
}

Error Args::error(std::string_view key, std::string_view inner) const {
  return make_error("invalid args `" + std::string(key) + "` for command `" +
                    request_.command_name() + "`: " + std::string(inner));
}

const nlohmann::json* Args::optional_value(std::string_view key) const {
  return request_.body.member(key);
}

Result<const nlohmann::json*> Args::value(std::string_view key) const {
  // Tested before the lookup so that a bytes payload gets a message of its own instead of "missing
  // required key".
  if (request_.body.is_bytes()) {
    return error(key, "command " + request_.command_name() + " expected a value for key " +
                          std::string(key) + " but the IPC call used a bytes payload");
  }
  const nlohmann::json* found = optional_value(key);
  // Only a null pointer counts as missing. A JSON null is handed on as a value, and the typed
  // readers then refuse it by type.
  if (found == nullptr) {
    return error(
        key, "command " + request_.command_name() + " missing required key " + std::string(key));
  }
  return found;
}

Result<std::string> Args::string(std::string_view key) const {
  auto found = value(key);
  // The error from value() already names the key and the command, so it is passed on without a
  // second wrapping.
  if (!found) return Error{found.error()};
  if (!(*found)->is_string()) return error(key, invalid_type(**found, "a borrowed string"));
  return (*found)->get<std::string>();
}

Result<double> Args::number(std::string_view key) const {
  auto found = value(key);
  if (!found) return Error{found.error()};
  // is_number() holds for integers too, so 5 is read as 5.0. Integers beyond 2^53 may be rounded
  // to the nearest double.
  if (!(*found)->is_number()) return error(key, invalid_type(**found, "f64"));
  return (*found)->get<double>();
}

Result<std::uint64_t> Args::u64(std::string_view key) const {
  auto found = value(key);
  if (!found) return Error{found.error()};
  const nlohmann::json& v = **found;
  // This test must come first: is_number_integer() is also true for unsigned values. The JSON
  // reader stores non-negative integers as unsigned, so 7 is taken here, while 7.0 is a float and
  // fails as an invalid type.
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) return error(key, invalid_value(v, "u64"));  // negative
  return error(key, invalid_type(v, "u64"));
}

Result<std::int64_t> Args::i64(std::string_view key) const {
  auto found = value(key);
  if (!found) return Error{found.error()};
  const nlohmann::json& v = **found;
  // Large values are held as unsigned, and converting one straight to a signed type would wrap:
  // 9223372036854775808 would turn negative. It is compared with the int64 maximum first and
  // refused as an invalid value.
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return error(key, invalid_value(v, "i64"));
    }
    return static_cast<std::int64_t>(n);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return error(key, invalid_type(v, "i64"));
}

Result<bool> Args::boolean(std::string_view key) const {
  auto found = value(key);
  if (!found) return Error{found.error()};
  if (!(*found)->is_boolean()) return error(key, invalid_type(**found, "a boolean"));
  return (*found)->get<bool>();
}

Result<std::vector<std::string>> Args::string_list(std::string_view key) const {
  auto found = value(key);
  if (!found) return Error{found.error()};
  const nlohmann::json& v = **found;
  if (!v.is_array()) return error(key, invalid_type(v, "a sequence"));
  std::vector<std::string> list;
  list.reserve(v.size());
  for (const auto& item : v) {
    // One element of another type fails the whole list, and the message describes that element,
    // not the array. An empty array gives an empty list.
    if (!item.is_string()) return error(key, invalid_type(item, "a string"));
    list.push_back(item.get<std::string>());
  }
  return list;
}

Result<Bytes> Args::byte_list(std::string_view key) const {
  // A long array arrives already read as bytes.
  if (const Bytes* run = request_.body.member_bytes(key)) return *run;
  // Only reached when there is no byte run. A run is a binary value, for which is_array() is
  // false, so the check below would refuse it.
  auto found = value(key);
  if (!found) return Error{found.error()};
  const nlohmann::json& list = **found;
  if (!list.is_array()) return error(key, invalid_type(list, "a sequence of bytes"));
  Bytes bytes;
  bytes.reserve(list.size());
  for (const nlohmann::json& item : list) {
    // Covers both ways an integer can be stored. 255 passes; 256, -1 and 1.0 do not, the last
    // because it is a float.
    const bool in_range = (item.is_number_unsigned() && item.get<std::uint64_t>() <= 255) ||
                          (item.is_number_integer() && item.get<std::int64_t>() >= 0 &&
                           item.get<std::int64_t>() <= 255);
    if (!in_range) return error(key, invalid_value(item, "a byte (0 to 255)"));
    bytes.push_back(static_cast<std::uint8_t>(item.get<std::int64_t>()));
  }
  return bytes;
}

Result<std::optional<std::string>> Args::optional_string(std::string_view key) const {
  const nlohmann::json* v = optional_value(key);
  // An optional argument still cannot be read from a bytes payload. value() is called only for its
  // error, which it is certain to return because it makes the same test first.
  if (request_.body.is_bytes()) return Error{value(key).error()};
  if (v == nullptr || v->is_null()) return std::optional<std::string>();
  // Checked here instead of through string(), whose message would say "a borrowed string".
  if (!v->is_string()) return error(key, invalid_type(*v, "a string"));
  return std::optional<std::string>(v->get<std::string>());
}

Result<std::optional<double>> Args::optional_number(std::string_view key) const {
  const nlohmann::json* v = optional_value(key);
  if (request_.body.is_bytes()) return Error{value(key).error()};
  if (v == nullptr || v->is_null()) return std::optional<double>();
  // Looks the key up a second time, so that a value that is present meets the same checks and
  // messages as a required one.
  auto n = number(key);
  if (!n) return Error{n.error()};
  return std::optional<double>(*n);
}

Result<std::optional<std::uint64_t>> Args::optional_u64(std::string_view key) const {
  const nlohmann::json* v = optional_value(key);
  if (request_.body.is_bytes()) return Error{value(key).error()};
  if (v == nullptr || v->is_null()) return std::optional<std::uint64_t>();
  // A value that is present but unfit, such as -1, is an error and not an empty optional.
  auto n = u64(key);
  if (!n) return Error{n.error()};
  return std::optional<std::uint64_t>(*n);
}

Result<std::optional<bool>> Args::optional_boolean(std::string_view key) const {
  const nlohmann::json* v = optional_value(key);
  if (request_.body.is_bytes()) return Error{value(key).error()};
  if (v == nullptr || v->is_null()) return std::optional<bool>();
  // A present false gives an optional that holds false, which callers can tell from an absent key.
  auto b = boolean(key);
  if (!b) return Error{b.error()};
  return std::optional<bool>(*b);
}

}  // namespace quillora::bridge
