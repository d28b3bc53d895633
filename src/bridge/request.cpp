/*
 * Holds the data side of a request: its arguments, header lookup, reply values and the slot that
 * lets one reply through. A JSON body lives in a shared, constant Value that keeps the form the
 * reader produced and builds the expanded form only when someone needs it. Replies are made by the
 * factories, which set the kind together with the matching payload, and are then passed to the
 * slot.
 */
#include "bridge/request.h"

#include <mutex>
#include <nlohmann/json.hpp>
#include <utility>

#include "bridge/byte_runs.h"
#include "bridge/json_text.h"
#include "common/ascii.h"
#include "common/command_name.h"

namespace quillora::bridge {

std::string request_too_large_text() {
  return "request larger than " + std::to_string(kMaxRequestBytes) + " bytes";
}

struct BridgeBody::Value {
  // runs is computed from read, so read must stay declared before it: members are initialised in
  // declaration order.
  explicit Value(nlohmann::json value) : read(std::move(value)), runs(has_byte_runs(read)) {}

  nlohmann::json read;  // as read, byte runs included
  bool runs;
  // Copies of a body share one const Value across threads, so the lazy expansion is mutable and
  // guarded; a second caller waits until the first has finished.
  mutable std::once_flag expand_once;
  mutable nlohmann::json expanded;  // read with its runs expanded, made on first use

  const nlohmann::json& full() const {
    if (!runs) return read;
    std::call_once(expand_once, [this] {
      // Expansion works on a copy, so pointers already handed out into read stay valid.
      expanded = read;
      expand_byte_runs(expanded);
    });
    return expanded;
  }
};

BridgeBody BridgeBody::from_json(nlohmann::json value) {
  BridgeBody body;
  body.json_ = std::make_shared<const Value>(std::move(value));
  return body;
}

BridgeBody BridgeBody::from_bytes(Bytes bytes) {
  BridgeBody body;
  // The default constructor has put an empty object here; a null pointer is what marks the body as
  // bytes.
  body.json_ = nullptr;
  body.bytes_ = std::move(bytes);
  return body;
}

BridgeBody::BridgeBody() : json_(std::make_shared<const Value>(nlohmann::json::object())) {}

const nlohmann::json& BridgeBody::json() const { return json_->full(); }

const nlohmann::json* BridgeBody::member(std::string_view key) const {
  if (is_bytes() || !json_->read.is_object()) return nullptr;
  auto found = json_->read.find(key);
  if (found == json_->read.end()) return nullptr;
  // Members without runs are the same in both forms; the rest only exist whole in the other.
  if (!json_->runs || !has_byte_runs(*found)) return &*found;
  // The pointer leads into the shared Value, so it lasts as long as some copy of the body does.
  // Asking for one member with runs expands the whole value.
  return &*json_->full().find(key);
}

const Bytes* BridgeBody::member_bytes(std::string_view key) const {
  if (is_bytes() || !json_->read.is_object()) return nullptr;
  auto found = json_->read.find(key);
  // A byte run is held as a binary value. A short array of numbers that was read as plain JSON
  // gives null here, and the caller has to use member() for it.
  if (found == json_->read.end() || !found->is_binary()) return nullptr;
  return &found->get_binary();
}

std::string BridgeRequest::command_name() const {
  if (auto family = parse_family_command(command)) return std::string(family->operation);
  return command;
}

const std::string* BridgeRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // With duplicate headers, the first one in the list wins.
    if (equals_ignoring_ascii_case(key, name)) return &value;
  }
  return nullptr;
}

BridgeReply BridgeReply::ok_json(std::string json_text) {
  BridgeReply reply;
  reply.kind_ = Kind::kJson;
  reply.json_ = std::move(json_text);
  return reply;
}

BridgeReply BridgeReply::ok_bytes(Bytes bytes) {
  BridgeReply reply;
  reply.kind_ = Kind::kBytes;
  reply.bytes_ = std::move(bytes);
  return reply;
}

BridgeReply BridgeReply::ok(const nlohmann::json& value) { return ok_json(to_json_text(value)); }

BridgeReply BridgeReply::error_json(std::string json_text) {
  BridgeReply reply;
  reply.kind_ = Kind::kError;
  reply.json_ = std::move(json_text);
  return reply;
}

BridgeReply BridgeReply::error(std::string_view message) {
  return error_json(to_json_text(nlohmann::json(std::string(message))));
}

bool ReplySlot::reply(BridgeReply reply) {
  Deliver deliver;
  {
    std::lock_guard lock(mutex_);
    if (used_) return false;
    used_ = true;
    // Taken out under the lock and called after it is released: a delivery that asks answered() or
    // replies again would otherwise deadlock on this mutex. It also means answered() can be true
    // while the delivery is still running.
    deliver = std::move(deliver_);
    deliver_ = nullptr;
  }
  if (deliver) deliver(std::move(reply));
  return true;
}

bool ReplySlot::answered() const {
  std::lock_guard lock(mutex_);
  return used_;
}

}  // namespace quillora::bridge
