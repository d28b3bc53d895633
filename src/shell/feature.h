// A feature: a group the application registers with the shell before it starts. It brings a
// command family, a script for every document, and a set-up step that runs during the shell's
// feature initialisation, before any window exists.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "bridge/invocation.h"
#include "common/result.h"

namespace quillora::shell {

class ShellContext;

class Feature {
 public:
  virtual ~Feature() = default;
  virtual std::string_view name() const = 0;
  // Added to every top-level document after the bridge bootstrap; empty for none.
  virtual std::string page_script() const { return {}; }
  // `settings` is the feature's JSON settings text, or null when the record has none.
  // An error ends start-up. REQUIRES: main thread.
  virtual Result<void> setup(ShellContext& context, const std::string* settings) = 0;
  // The feature's command family; called once, after setup succeeded.
  virtual std::unique_ptr<bridge::CommandFamily> make_family() = 0;
};

}  // namespace quillora::shell
