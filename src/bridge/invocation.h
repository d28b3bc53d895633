// What a command receives: the decoded request, the policy entries that admitted it, its
// reply slot and the web view it came from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bridge/request.h"
#include "policy/access_policy.h"

namespace quillora::bridge {

// The calling web view, as the platform backend exposes it to the bridge.
// REQUIRES: every member is called on the main thread.
class PageConnection {
 public:
  virtual ~PageConnection() = default;
  virtual const std::string& window_label() const = 0;
  virtual const std::string& webview_label() const = 0;
  // False once the web view has been destroyed; scripts are then dropped.
  virtual bool alive() const = 0;
  // Runs `script` in the web view's current top-level document.
  virtual void evaluate_script(const std::string& script) = 0;
  // Counts the top-level documents the web view has shown: when it has moved on since a
  // request, the document that sent the request is gone. A connection that never replaces its
  // document keeps the first count.
  virtual std::uint64_t document() const { return 0; }
};

struct Invocation {
  BridgeRequest request;
  std::vector<policy::PolicyEntry> entries;  // empty for commands the policy does not check
  Responder responder;
  std::shared_ptr<PageConnection> page;
};

// A command family: the operations behind "plugin:<name>|<operation>".
// REQUIRES: handle() is called on the main thread. It may answer later, from any thread,
// through invocation.responder.
class CommandFamily {
 public:
  virtual ~CommandFamily() = default;
  virtual std::string_view name() const = 0;
  // Returns false, without answering, when the family has no such operation.
  virtual bool handle(std::string_view operation, Invocation& invocation) = 0;
  // Every operation handle() answers, so that they can be held against the access policy.
  virtual std::vector<std::string_view> operations() const = 0;
};

// The application's command handler: true when it recognised the command (it has then
// answered, or will answer, exactly once), false when it did not (it has not answered).
using CommandHandler = std::function<bool(Invocation&)>;

}  // namespace quillora::bridge
