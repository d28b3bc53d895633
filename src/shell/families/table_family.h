// TableFamily: a command family given as a table of operation name -> function.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/invocation.h"

namespace quillora::shell::families {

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

}  // namespace quillora::shell::families
