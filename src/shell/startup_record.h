// StartupRecord: what the application registers before the shell starts.
//
// It holds the feature groups, in registration order, and exactly one command handler. It
// starts with the shell's defaults, whose handler answers no command; installing the
// application's handler replaces (and releases) it. Creating the record also makes the page
// bridge's per-launch invocation key.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bridge/invocation.h"
#include "shell/feature.h"

namespace quillora::shell {

class StartupRecord {
 public:
  // The shell's defaults. A failure of the system's random source is a FatalError.
  static StartupRecord with_defaults();

  void register_feature(std::unique_ptr<Feature> feature);
  void set_command_handler(bridge::CommandHandler handler);

  const std::vector<std::unique_ptr<Feature>>& features() const { return features_; }
  std::vector<std::unique_ptr<Feature>>& features() { return features_; }
  const bridge::CommandHandler& command_handler() const { return command_handler_; }
  const std::string& invoke_key() const { return invoke_key_; }

 private:
  StartupRecord() = default;
  std::vector<std::unique_ptr<Feature>> features_;
  bridge::CommandHandler command_handler_;
  std::string invoke_key_;
};

}  // namespace quillora::shell
