#include "shell/startup_record.h"

#include "bridge/invoke_key.h"

namespace quillora::shell {

StartupRecord StartupRecord::with_defaults() {
  StartupRecord record;
  // The shell's own handler recognises no command.
  record.command_handler_ = [](bridge::Invocation&) { return false; };
  record.invoke_key_ = bridge::make_invoke_key();
  return record;
}

void StartupRecord::register_feature(std::unique_ptr<Feature> feature) {
  features_.push_back(std::move(feature));
}

void StartupRecord::set_command_handler(bridge::CommandHandler handler) {
  // Assignment destroys the previous handler and whatever it captured.
  command_handler_ = std::move(handler);
}

}  // namespace quillora::shell
