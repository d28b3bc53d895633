// TableFamily: a command family given as a table of operation name -> function.
//
// An operation comes in one of two kinds:
// - Synchronous (most of them): a function that decodes its arguments into a small struct,
//   does its work and returns an Answer: the reply, or the exact error text the page receives.
//   `synchronous(run)` makes it a table row; the family sends the answer, in send_answer()
//   below, the one place where such a reply is delivered.
// - Asynchronous: a plain Operation that keeps the request's reply slot and answers through
//   invocation.responder, now or later and from any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/invocation.h"
#include "common/result.h"

namespace quillora::shell::families {

// What a synchronous operation returns: the reply (a JSON value or bytes) or the error text.
// A failure is an Error, never a BridgeReply::error() inside a success.
using Answer = Result<bridge::BridgeReply>;

// Sends a synchronous operation's answer through the request's reply slot.
inline void send_answer(bridge::Invocation& invocation, Answer result) {
  invocation.responder->reply(result ? std::move(*result)
                                     : bridge::BridgeReply::error(result.error()));
}

class TableFamily final : public bridge::CommandFamily {
 public:
  // Runs with the request; answers through invocation.responder, now or later.
  using Operation = std::function<void(bridge::Invocation&)>;

  TableFamily(std::string name, std::vector<std::pair<std::string_view, Operation>> operations)
      : name_(std::move(name)), operations_(std::move(operations)) {}

  std::string_view name() const override { return name_; }

  std::vector<std::string_view> operations() const override {
    std::vector<std::string_view> names;
    for (const auto& operation : operations_) names.push_back(operation.first);
    return names;
  }

  bool handle(std::string_view operation, bridge::Invocation& invocation) override {
    for (auto& [op_name, run] : operations_) {
      if (op_name == operation) {
        run(invocation);
        return true;
      }
    }
    return false;
  }

 private:
  std::string name_;
  std::vector<std::pair<std::string_view, Operation>> operations_;
};

// The table row of a synchronous operation: `run` is called as
// `Answer run(const bridge::Invocation&)` and its answer is sent for it.
template <typename Run>
TableFamily::Operation synchronous(Run run) {
  return [run = std::move(run)](bridge::Invocation& invocation) {
    send_answer(invocation, run(std::as_const(invocation)));
  };
}

}  // namespace quillora::shell::families
