/*
 * Joins the platform backend, the bridge and the families into one running shell. Window events
 * and posted tasks pass through guarded(), which turns an escaping standard exception into a
 * stored error and exit status 101. Families are registered and features set up before run_loop(),
 * because create_window() copies the page scripts gathered so far into each new window. The window
 * map holds plain pointers, entered on creation and dropped on the destroyed event.
 */
#include "shell/shell_runtime.h"

#include <exception>

#include "common/start_steps.h"
#include "shell/builtin_families.h"

namespace quillora::shell {

ShellRuntime::ShellRuntime(StartupRecord record, settings::AppSettings settings,
                           std::unique_ptr<Backend> backend)
    : record_(std::move(record)), settings_(std::move(settings)), backend_(std::move(backend)) {
  bridge::BridgeConfig config;
  config.invoke_key = record_.invoke_key();
  config.scheme_form = backend_->scheme_form();
  config.message_channel_script = backend_->message_channel_script();
  config.policy = settings_.access_policy.get();
  // The registry is still empty here; the bridge gets its address, and register_families() and
  // initialise_features() fill it later.
  config.families = &families_;
  config.command_handler = &record_.command_handler();
  config.post_to_main = [this](std::function<void()> task) { post_to_main(std::move(task)); };
  bridge_ = std::make_unique<bridge::PageBridge>(std::move(config));
}

ShellRuntime::~ShellRuntime() = default;

// The first failure wins: once fatal_ is set, later events and tasks are dropped, so a window
// destroyed while the loop ends cannot reach exit(0) and hide the 101.
template <typename F>
void ShellRuntime::guarded(F&& body) noexcept {
  if (fatal_) return;  // the loop is already ending
  try {
    body();
  } catch (const FatalError& error) {
    fatal_.emplace(error);
    backend_->exit(101);
  } catch (const std::exception& error) {
    // Made here, so that the report names this place rather than the standard library's
    // construction helpers, which is where a FatalError built inside emplace() would point.
    fatal_ = FatalError(std::string("unexpected failure in an event handler: ") + error.what());
    backend_->exit(101);
  }
}

Result<void> ShellRuntime::register_families() {
  for (auto& family : make_builtin_families(*this)) {
    if (auto added = families_.add(std::move(family)); !added) return added;
  }
  return families_.add(bridge_->make_data_channel_family());
}

Result<void> ShellRuntime::initialise_features() {
  for (auto& feature : record_.features()) {
    // Stays null when the settings have no entry under the feature's name, which setup() can tell
    // from an entry that is empty.
    const std::string* feature_settings = nullptr;
    if (auto it = settings_.feature_settings.find(std::string(feature->name()));
        it != settings_.feature_settings.end()) {
      feature_settings = &it->second;
    }
    // setup() runs before the feature's family and script are asked for, and the first failing
    // feature stops the rest.
    if (auto done = feature->setup(*this, feature_settings); !done) {
      return make_error("feature " + std::string(feature->name()) +
                        " failed to initialise: " + done.error());
    }
    if (auto added = families_.add(feature->make_family()); !added) return added;
    if (auto script = feature->page_script(); !script.empty()) add_page_script(std::move(script));
  }
  return {};
}

int ShellRuntime::run_loop(WindowCreator create_window) {
  int status = backend_->run([this, &create_window] {
    guarded([&] {
      mark_start_step("loop running");
      for (const auto& window : settings_.windows) {
        if (!window.create_at_start) continue;
        if (auto created = create_window(window, *this); !created) {
          throw FatalError("Failed to setup app: " + created.error());
        }
      }
    });
  });
  // A stored failure outranks whatever status the backend returns.
  return fatal_ ? 101 : status;
}

void ShellRuntime::post_to_main(std::function<void()> task) {
  // fatal_ is looked at when the task runs, not when it is posted, so tasks still queued at a
  // failure are skipped.
  backend_->post_to_main([this, task = std::move(task)] { guarded(task); });
}

Result<NativeWindow*> ShellRuntime::create_window(WindowPlan plan) {
  std::string label = plan.window->label;
  if (windows_.count(label) != 0) return make_error("a window labelled " + label + " exists");
  plan.document_scripts.push_back(bridge_->bootstrap_script());
  for (const auto& script : page_scripts_) plan.document_scripts.push_back(script);

  WindowEvents events;
  events.scheme_request = [this](std::shared_ptr<bridge::PageConnection> page,
                                 bridge::SchemeRequest& request, bridge::SchemeResponder respond) {
    guarded([&] { bridge_->handle_scheme_request(std::move(page), request, std::move(respond)); });
  };
  events.message = [this](std::shared_ptr<bridge::PageConnection> page, std::string_view message,
                          std::string_view shown_url,
                          std::shared_ptr<bridge::MessageAnswer> answer) {
    guarded(
        [&] { bridge_->handle_message(std::move(page), message, shown_url, std::move(answer)); });
  };
  events.drag = [this](NativeWindow& window, const DragEvent& event) {
    guarded([&] { window_listeners_.drag(window, event); });
  };
  events.menu_activated = [this](NativeWindow& window,
                                 const std::shared_ptr<menu::MenuNode>& item) {
    guarded([&] { window_listeners_.menu_activated(window, item); });
  };
  events.document_changed = [this](NativeWindow& window) {
    guarded([&] { window_listeners_.document_changed(window); });
  };
  events.destroyed = [this](NativeWindow& window) {
    guarded([&] { on_window_destroyed(window); });
  };

  auto created = backend_->create_window(plan, std::move(events));
  if (!created) return created;
  // Registered only after the backend succeeds, so a failed creation leaves its label free; until
  // then window() does not find the new window.
  windows_.emplace(label, *created);
  return created;
}

// Listeners run first, while window() still finds the window by its label. With two windows open,
// closing one leaves one entry and the loop goes on; closing the second empties the map and asks
// for exit status 0.
void ShellRuntime::on_window_destroyed(NativeWindow& window) {
  window_listeners_.window_destroyed(window);
  windows_.erase(window.label());
  // Nothing in the application vetoes the exit request that follows the last window.
  if (windows_.empty()) backend_->exit(0);
}

NativeWindow* ShellRuntime::window(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

// A snapshot in label order, as the map sorts it, not in order of creation.
std::vector<NativeWindow*> ShellRuntime::windows() {
  std::vector<NativeWindow*> all;
  for (auto& [label, window] : windows_) all.push_back(window);
  return all;
}

void ShellRuntime::emit_event(std::string_view event, std::string_view payload_json,
                              std::string_view target) {
  events_.emit_from_shell(event, payload_json, target);
}

void ShellRuntime::add_window_listener(std::shared_ptr<WindowListener> listener) {
  window_listeners_.add(std::move(listener));
}

void ShellRuntime::add_page_script(std::string script) {
  page_scripts_.push_back(std::move(script));
}

}  // namespace quillora::shell
