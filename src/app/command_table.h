// CommandTable: the application's own commands, called by plain name ("greet").
//
// The command handler that start-up installs consults only this table. Commands run on the
// main thread, inside the handling of the request, and answer before they return.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "bridge/invocation.h"

namespace quillora::app {

class CommandTable {
 public:
  struct Command {
    std::string_view name;
    void (*run)(bridge::Invocation& invocation);
  };

  // The application's table.
  static const CommandTable& application();

  explicit constexpr CommandTable(std::span<const Command> commands) : commands_(commands) {}

  // Runs the command named exactly (byte for byte) like the request's; false, without answering,
  // when there is none.
  bool dispatch(bridge::Invocation& invocation) const;

  // A command handler for the start-up record that dispatches into this table, which must
  // outlive it.
  bridge::CommandHandler handler() const;

 private:
  std::span<const Command> commands_;
};

// The text `greet` answers: "Hello, <name>! You've been greeted from C++!".
std::string greeting(std::string_view name);

}  // namespace quillora::app
