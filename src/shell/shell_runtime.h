// ShellRuntime: the one ShellContext of a running shell, and the owner of the state its
// families share (event listeners, resources, window listeners, page scripts). Internal to
// src/shell.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/family_registry.h"
#include "bridge/page_bridge.h"
#include "common/fatal.h"
#include "shell/families/event_hub.h"
#include "shell/families/resource_table.h"
#include "shell/shell_context.h"
#include "shell/startup_record.h"
#include "shell/window_listeners.h"

namespace quillora::shell {

class ShellRuntime final : public ShellContext {
 public:
  ShellRuntime(StartupRecord record, settings::AppSettings settings,
               std::unique_ptr<Backend> backend);
  ~ShellRuntime() override;

  // The start-up steps after the event loop exists, in order.
  Result<void> register_families();
  Result<void> initialise_features();
  // Runs the loop; returns its exit status, 101 when a handler failed fatally.
  int run_loop(WindowCreator create_window);
  // The fatal error that ended the loop, if one did.
  const std::optional<FatalError>& fatal() const { return fatal_; }

  // ShellContext
  const settings::AppSettings& settings() const override { return settings_; }
  Backend& backend() override { return *backend_; }
  WorkerPool& workers() override { return workers_; }
  void post_to_main(std::function<void()> task) override;
  Result<NativeWindow*> create_window(WindowPlan plan) override;
  NativeWindow* window(std::string_view label) override;
  std::vector<NativeWindow*> windows() override;
  void emit_event(std::string_view event, std::string_view payload_json,
                  std::string_view target) override;
  families::EventHub& events() override { return events_; }
  families::ResourceTable& resources() override { return resources_; }
  void add_window_listener(std::shared_ptr<WindowListener> listener) override;
  void add_page_script(std::string script) override;

 private:
  // Runs `body`; a FatalError (or any other escaping exception) ends the loop with 101.
  template <typename F>
  void guarded(F&& body) noexcept;
  void on_window_destroyed(NativeWindow& window);

  StartupRecord record_;
  settings::AppSettings settings_;
  std::unique_ptr<Backend> backend_;
  WorkerPool workers_;
  // Shared by the families, which are made after it and hold references into it.
  families::EventHub events_;
  families::ResourceTable resources_;
  WindowListeners window_listeners_;
  // Added to every document after the bridge bootstrap, in order.
  std::vector<std::string> page_scripts_;
  bridge::FamilyRegistry families_;
  std::unique_ptr<bridge::PageBridge> bridge_;
  std::map<std::string, NativeWindow*, std::less<>> windows_;
  std::optional<FatalError> fatal_;
};

}  // namespace quillora::shell
