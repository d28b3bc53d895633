// ExternalOpener: the open operation's state and the operation itself.
//
// Built once, during the feature's set-up at start-up, then shared read-only by every
// request for the life of the application; open() may run on many worker threads at once.
#pragma once

#include <functional>
#include <string>

#include "bridge/request.h"
#include "common/result.h"
#include "open/external_open_rule.h"

namespace quillora::open {

// Where accepted targets go: the platform's calls in the application, a recorder in tests.
struct Launcher {
  std::function<Result<void>(const std::string& target)> open_default;
  std::function<Result<void>(const std::string& program, const std::string& target)>
      open_with_program;

  static Launcher system();
};

class ExternalOpener {
 public:
  static Result<ExternalOpener> create(Launcher launcher = Launcher::system());

  // The whole operation for one request: decode the arguments, test the target against the
  // rule (also when a program is named), then hand it over. Blocks until the system has taken
  // the target, never until a started program ends, so it belongs on a worker thread.
  Result<void> open(const bridge::BridgeRequest& request) const;

 private:
  ExternalOpener(ExternalOpenRule rule, Launcher launcher);
  ExternalOpenRule rule_;
  Launcher launcher_;
};

}  // namespace quillora::open
