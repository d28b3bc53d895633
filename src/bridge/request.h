// One page request as the bridge decodes it, its arguments and its one reply.
//
// A BridgeRequest is built on the main thread by a transport decoder and then handed, with a
// ReplySlot, to the command that serves it. The slot may be answered from any thread; the
// first answer wins and every later one is ignored, so a request is answered at most once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "url/url.h"

namespace quillora::bridge {

using Bytes = std::vector<std::uint8_t>;

// The most bytes a request may carry: a scheme request's body, or a posted message's text.
// Room for 10 MB of bytes even as a JSON array of numbers (up to four characters a byte).
inline constexpr std::size_t kMaxRequestBytes = 64 * 1024 * 1024;

// The answer to a request above that bound: "request larger than 67108864 bytes".
std::string request_too_large_text();

// The arguments: a JSON value (normally an object keyed by argument name) or raw bytes.
// A JSON value read with byte runs (see byte_runs.h) keeps them: json() and member() give the
// page's value as it was sent, and member_bytes() gives a long byte array as its bytes without
// ever building it as numbers. Copies share the value; safe to read from any thread.
class BridgeBody {
 public:
  static BridgeBody from_json(nlohmann::json value);
  static BridgeBody from_bytes(Bytes bytes);
  BridgeBody();  // an empty JSON object

  bool is_bytes() const { return json_ == nullptr; }
  // REQUIRES: !is_bytes(). The whole value; byte runs are expanded on the first call.
  const nlohmann::json& json() const;
  // A member of an object value, as the page sent it; null when absent, when the value is no
  // object, or for a bytes body.
  const nlohmann::json* member(std::string_view key) const;
  // A member the reader took as a byte run, as its bytes; null for anything else.
  const Bytes* member_bytes(std::string_view key) const;
  const Bytes& bytes() const { return bytes_; }

 private:
  struct Value;
  std::shared_ptr<const Value> json_;
  Bytes bytes_;
};

struct BridgeRequest {
  std::string command;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  url::Url page_url;
  BridgeBody body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string invoke_key;
  // The sending document's origin is opaque (a sandboxed document): it is remote whatever
  // page_url says. Only the message transport can tell; over the scheme such a document sends
  // "Origin: null", which is no address.
  bool opaque_origin = false;

  // The name argument errors use for this command: the operation for "plugin:" keys
  // ("plugin:shell|open" -> "open"), the whole command otherwise.
  std::string command_name() const;
  // The value of an extra header, matched case-insensitively; null when absent.
  const std::string* header(std::string_view name) const;
};

// Exactly one per request.
class BridgeReply {
 public:
  enum class Kind { kJson, kBytes, kError };

  static BridgeReply ok_json(std::string json_text);
  static BridgeReply ok_bytes(Bytes bytes);
  static BridgeReply ok(const nlohmann::json& value);
  static BridgeReply error_json(std::string json_text);
  // An error value that is a JSON string holding `message`.
  static BridgeReply error(std::string_view message);

  Kind kind() const { return kind_; }
  bool is_error() const { return kind_ == Kind::kError; }
  const std::string& json_text() const { return json_; }  // kJson and kError
  const Bytes& bytes() const { return bytes_; }           // kBytes
  Bytes take_bytes() && { return std::move(bytes_); }     // kBytes

 private:
  Kind kind_ = Kind::kJson;
  std::string json_;
  Bytes bytes_;
};

// The one-shot reply slot of a request. Thread-safe.
class ReplySlot {
 public:
  using Deliver = std::function<void(BridgeReply)>;
  explicit ReplySlot(Deliver deliver) : deliver_(std::move(deliver)) {}

  // Delivers the first reply; returns false (and drops `reply`) once the slot is used. The
  // delivery runs on the calling thread, outside the slot's lock.
  bool reply(BridgeReply reply);
  bool answered() const;

 private:
  mutable std::mutex mutex_;
  bool used_ = false;
  Deliver deliver_;  // released once used
};

using Responder = std::shared_ptr<ReplySlot>;

}  // namespace quillora::bridge
