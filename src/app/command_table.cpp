#include "app/command_table.h"

#include <array>
#include <nlohmann/json.hpp>

#include "bridge/args.h"

namespace quillora::app {
namespace {

void greet(bridge::Invocation& invocation) {
  const bridge::Args args(invocation.request);
  auto name = args.string("name");
  if (!name) {
    invocation.responder->reply(bridge::BridgeReply::error(name.error()));
    return;
  }
  invocation.responder->reply(bridge::BridgeReply::ok(nlohmann::json(greeting(*name))));
}

constexpr std::array<CommandTable::Command, 1> kApplicationCommands{{
    {"greet", &greet},
}};

}  // namespace

std::string greeting(std::string_view name) {
  return "Hello, " + std::string(name) + "! You've been greeted from C++!";
}

const CommandTable& CommandTable::application() {
  static constexpr CommandTable table(kApplicationCommands);
  return table;
}

bool CommandTable::dispatch(bridge::Invocation& invocation) const {
  for (const Command& command : commands_) {
    if (command.name == invocation.request.command) {
      command.run(invocation);
      return true;
    }
  }
  return false;
}

bridge::CommandHandler CommandTable::handler() const {
  return [this](bridge::Invocation& invocation) { return dispatch(invocation); };
}

}  // namespace quillora::app
