#include "bridge/message_decoder.h"

#include <nlohmann/json.hpp>

#include "bridge/args.h"
#include "bridge/base64.h"
#include "bridge/byte_runs.h"
#include "bridge/json_text.h"
#include "bridge/long_payload.h"
#include "bridge/page_bridge.h"

namespace quillora::bridge {
namespace {

using nlohmann::json;

std::string missing(std::string_view member) {
  return "missing field `" + std::string(member) + "`";
}

std::string invalid_type(const json& value, std::string_view expected) {
  return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

Result<std::string> string_member(const json& object, std::string_view member) {
  const auto found = object.find(member);
  if (found == object.end()) return make_error(missing(member));
  if (!found->is_string()) return make_error(invalid_type(*found, "a string"));
  return found->get<std::string>();
}

Result<std::uint32_t> id_member(const json& object, std::string_view member) {
  const auto found = object.find(member);
  if (found == object.end()) return make_error(missing(member));
  if (found->is_number_unsigned() && found->get<std::uint64_t>() <= 0xFFFFFFFFu) {
    return static_cast<std::uint32_t>(found->get<std::uint64_t>());
  }
  if (found->is_number_integer()) {
    return make_error("invalid value: " + describe_json_value(*found) + ", expected u32");
  }
  return make_error(invalid_type(*found, "u32"));
}

// A bytes payload travels as an array of numbers 0 to 255.
Result<Bytes> bytes_payload(json& payload) {
  if (payload.is_binary()) return Bytes(std::move(payload.get_binary()));  // read as a byte run
  expand_byte_runs(payload);
  if (!payload.is_array()) return make_error(invalid_type(payload, "a sequence of bytes"));
  Bytes bytes;
  bytes.reserve(payload.size());
  for (const json& item : payload) {
    if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255) {
      return make_error(invalid_type(item, "a byte"));
    }
    bytes.push_back(static_cast<std::uint8_t>(item.get<std::uint64_t>()));
  }
  return bytes;
}

// A bytes payload written as base64 text, the form the bootstrap sends; `cut` holds its digits
// when they were cut out of the text before reading.
Result<Bytes> base64_payload(const json& payload, std::optional<std::string_view> cut) {
  if (!cut && !payload.is_string()) {
    return make_error(invalid_type(payload, "base64 text of bytes"));
  }
  auto bytes = from_base64(cut ? *cut : std::string_view(payload.get_ref<const std::string&>()));
  if (!bytes) return make_error("bytes payload: " + bytes.error());
  return bytes;
}

// The payload as the bytes marker says: absent (or anything but true or "base64") for JSON,
// true for an array of numbers, "base64" for base64 text. `cut`: see base64_payload.
Result<BridgeBody> payload_body(const json& message, json& payload,
                                std::optional<std::string_view> cut) {
  const auto marker = message.find(wire::kBytesMember);
  const bool base64 = marker != message.end() && *marker == wire::kBytesBase64;
  // Cut digits stand for themselves as a string everywhere else. Other characters might not
  // (an escape): the caller reads the text again as it came.
  if (cut && !base64) {
    if (!all_base64_digits(*cut)) return make_error("the payload was cut with other characters");
    payload = std::string(*cut);
  }
  if (marker == message.end() || !(marker->is_string() || *marker == true)) {
    return BridgeBody::from_json(std::move(payload));
  }
  if (marker->is_string() && *marker != wire::kBytesBase64) {
    return make_error(invalid_type(*marker, "true or \"" + std::string(wire::kBytesBase64) + "\""));
  }
  auto bytes = base64 ? base64_payload(payload, cut) : bytes_payload(payload);
  if (!bytes) return Error{bytes.error()};
  return BridgeBody::from_bytes(std::move(*bytes));
}

Result<void> read_options(const json& message, PostedMessage& out) {
  const auto options = message.find("options");
  if (options == message.end() || options->is_null()) return {};
  if (!options->is_object()) return make_error(invalid_type(*options, "the request options"));

  const auto headers = options->find("headers");
  if (headers != options->end() && !headers->is_null()) {
    if (!headers->is_object()) return make_error(invalid_type(*headers, "a map of headers"));
    for (const auto& [name, value] : headers->items()) {
      if (!value.is_string()) return make_error(invalid_type(value, "a string"));
      out.headers.emplace_back(name, value.get<std::string>());
    }
  }

  const auto blocked = options->find("customProtocolIpcBlocked");
  if (blocked != options->end() && !blocked->is_null()) {
    if (!blocked->is_boolean()) return make_error(invalid_type(*blocked, "a boolean"));
    out.scheme_blocked = blocked->get<bool>();
  }
  return {};
}

// Watches the parser's events for the three envelope members, one level inside the outermost
// object, and stops as soon as it has them.
class EnvelopeReader final : public nlohmann::json_sax<json> {
 public:
  std::optional<std::uint32_t> callback_id;
  std::optional<std::uint32_t> error_id;
  std::optional<std::string> invoke_key;

  bool complete() const { return callback_id && error_id && invoke_key; }

  bool null() override { return value_seen(); }
  bool boolean(bool) override { return value_seen(); }
  bool number_integer(number_integer_t) override { return value_seen(); }
  bool number_unsigned(number_unsigned_t value) override {
    if (depth_ == 1 && value <= 0xFFFFFFFFu) {
      if (member_ == "callback") callback_id = static_cast<std::uint32_t>(value);
      if (member_ == "error") error_id = static_cast<std::uint32_t>(value);
    }
    return value_seen();
  }
  bool number_float(number_float_t, const string_t&) override { return value_seen(); }
  bool string(string_t& value) override {
    if (depth_ == 1 && member_ == wire::kKeyMember) invoke_key = value;
    return value_seen();
  }
  bool binary(binary_t&) override { return value_seen(); }
  bool start_object(std::size_t) override { return enter(); }
  bool key(string_t& name) override {
    if (depth_ == 1) member_ = name;
    return true;
  }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t) override { return enter(); }
  bool end_array() override { return leave(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool value_seen() {
    if (depth_ == 1) member_.clear();
    return !complete();
  }
  bool enter() {
    // Only an object can hold the members; a value nested in one of them is skipped.
    if (depth_ == 0 && started_) return false;
    started_ = true;
    ++depth_;
    if (depth_ == 2) member_.clear();
    return true;
  }
  bool leave() {
    --depth_;
    return depth_ != 0 && !complete();
  }

  std::size_t depth_ = 0;
  bool started_ = false;
  std::string member_;
};

}  // namespace

std::optional<MessageEnvelope> read_envelope(std::string_view text) {
  EnvelopeReader reader;
  // The reader ends early, on a fault or once it has what it needs; either way it returns.
  (void)json::sax_parse(text.begin(), text.end(), &reader, nlohmann::detail::input_format_t::json,
                        false);
  if (!reader.complete()) return std::nullopt;
  return MessageEnvelope{*reader.callback_id, *reader.error_id, std::move(*reader.invoke_key)};
}

namespace {

// Reads the message from `text`; `cut` holds the payload string's characters when they were cut
// out of it (its place in `text` holds "").
Result<PostedMessage> read_message(std::string_view text, std::optional<std::string_view> cut) {
  // The message's own object is one level around the payload.
  auto parsed = parse_json_with_byte_runs(text, 1);
  if (!parsed) return Error{parsed.error()};
  json& message = *parsed;
  if (!message.is_object()) return make_error(invalid_type(message, "a bridge message"));
  // Byte runs are kept for the payload only; every other member is read as the page wrote it.
  json payload_value;
  const auto payload = message.find("payload");
  if (payload != message.end()) payload_value = std::move(*payload);
  expand_byte_runs(message);

  PostedMessage out;
  auto command = string_member(message, "cmd");
  if (!command) return Error{command.error()};
  out.command = std::move(*command);

  auto callback = id_member(message, "callback");
  if (!callback) return Error{callback.error()};
  out.callback = *callback;
  auto error = id_member(message, "error");
  if (!error) return Error{error.error()};
  out.error = *error;

  if (payload == message.end()) return make_error(missing("payload"));
  auto body = payload_body(message, payload_value, cut);
  if (!body) return Error{body.error()};
  out.body = std::move(*body);

  if (auto options = read_options(message, out); !options) return Error{options.error()};

  auto key = string_member(message, wire::kKeyMember);
  if (!key) return Error{key.error()};
  out.invoke_key = std::move(*key);
  // Absent from messages the bootstrap did not write: those are refused by their key, which is
  // checked before the address is needed.
  if (message.contains(wire::kDocumentMember)) {
    auto document = string_member(message, wire::kDocumentMember);
    if (!document) return Error{document.error()};
    out.document_address = std::move(*document);
  }
  if (message.contains(wire::kOriginMember)) {
    auto origin = string_member(message, wire::kOriginMember);
    if (!origin) return Error{origin.error()};
    out.opaque_origin = *origin == "null";
  }
  return out;
}

}  // namespace

Result<PostedMessage> decode_message(std::string_view text) {
  // A long payload string is cut out without its characters being looked at first: a base64
  // payload's digits are checked as they are decoded, any other's only when the rest was read.
  // A message that fails to read with the cut is read again as it came, so that its value or
  // its fault is always the one of the whole text, named at its place in the page's text.
  if (std::optional<CutPayload> cut = cut_long_payload(text, CutCheck::kNone)) {
    auto decoded = read_message(cut->text, std::string_view(cut->payload));
    if (decoded) return decoded;
  }
  return read_message(text, std::nullopt);
}

}  // namespace quillora::bridge
