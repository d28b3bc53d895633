// A small shell for the event and menu family tests: pages that record the scripts evaluated
// in them, windows that record the menus they were asked to show, and one call of an operation
// with its reply. Events emitted through the context reach the event family's hook, as in the
// running shell.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bridge/invocation.h"
#include "shell/families/event_hub.h"
#include "shell/families/resource_table.h"
#include "shell/shell_context.h"
#include "shell/window_listeners.h"

namespace quillora::shell::testing {

// Stands for both the window and its webview, so the two labels are the same. Scripts are kept as
// text in the order they arrive and are not run.
class RecordingPage final : public bridge::PageConnection {
 public:
  explicit RecordingPage(std::string label) : label_(std::move(label)) {}
  const std::string& window_label() const override { return label_; }
  const std::string& webview_label() const override { return label_; }
  bool alive() const override { return alive_; }
  void evaluate_script(const std::string& script) override { scripts.push_back(script); }

  std::vector<std::string> scripts;
  // Public so that destroy_window can turn it off; a family that kept the page can then see that
  // it is gone.
  bool alive_ = true;

 private:
  std::string label_;
};

// Answers state queries with fixed values and records only menu calls. Inner and outer sizes are
// equal and positions are zero, so no frame offset enters a computed position; scale_ is the one
// geometry value a test changes.
class MenuWindow final : public NativeWindow {
 public:
  explicit MenuWindow(std::string label)
      : label_(std::move(label)), page_(std::make_shared<RecordingPage>(label_)) {}

  const std::string& label() const override { return label_; }
  std::shared_ptr<bridge::PageConnection> page() override { return page_; }
  std::string title() const override { return "Quillora"; }
  PhysicalPosition inner_position() const override { return {}; }
  PhysicalPosition outer_position() const override { return {}; }
  PhysicalSize inner_size() const override { return {800, 600}; }
  PhysicalSize outer_size() const override { return {800, 600}; }
  double scale_factor() const override { return scale_; }
  bool dark_theme() const override { return false; }
  std::optional<Monitor> current_monitor() const override { return std::nullopt; }
  PhysicalPosition webview_position() const override { return {}; }
  PhysicalSize webview_size() const override { return {800, 600}; }
  bool is_closable() const override { return true; }
  bool is_decorated() const override { return true; }
  bool is_enabled() const override { return true; }
  bool is_focused() const override { return true; }
  bool is_fullscreen() const override { return false; }
  bool is_maximizable() const override { return true; }
  bool is_maximized() const override { return false; }
  bool is_minimizable() const override { return true; }
  bool is_minimized() const override { return false; }
  bool is_resizable() const override { return true; }
  bool is_visible() const override { return true; }
  void toggle_maximize() override {}

  // Counts each call, also one that passes null to take the bar away, so a test can tell a
  // repeated show from a single one. The node is shared, not copied, so later changes to the menu
  // are visible through menu_bar.
  void set_menu_bar(std::shared_ptr<families::MenuNode> menu) override {
    menu_bar = std::move(menu);
    ++menu_bar_shows;
  }
  void popup_menu(std::shared_ptr<families::MenuNode> menu,
                  std::optional<PhysicalPosition> position) override {
    // The position is kept as received: an empty optional means that the caller named no place.
    popups.emplace_back(std::move(menu), position);
  }

  // Has to stay before page_: members are initialized in declaration order, and page_ is built
  // from label_ because the constructor argument has already been moved from.
  std::string label_;
  std::shared_ptr<RecordingPage> page_;
  double scale_ = 1.0;
  std::shared_ptr<families::MenuNode> menu_bar;
  int menu_bar_shows = 0;
  std::vector<std::pair<std::shared_ptr<families::MenuNode>, std::optional<PhysicalPosition>>>
      popups;
};

// Keeps the whole shell state in public members so that tests can reach it, for example to fire a
// listener by hand. Settings and backend throw, so a family that starts to depend on them fails
// loudly in its tests.
class EventContext final : public ShellContext {
 public:
  const settings::AppSettings& settings() const override;
  Backend& backend() override;
  WorkerPool& workers() override { return workers_; }
  // Runs the task at once on the calling thread, so whatever a family posts is finished when this
  // returns and a test needs no event loop.
  void post_to_main(std::function<void()> task) override { task(); }
  Result<NativeWindow*> create_window(WindowPlan) override { return make_error("not in tests"); }
  NativeWindow* window(std::string_view label) override;
  std::vector<NativeWindow*> windows() override;
  void emit_event(std::string_view event, std::string_view payload_json,
                  std::string_view target) override {
    // Goes through the same hub that events() gives out, so listeners registered by the event
    // family see what the shell emits.
    events_.emit_from_shell(event, payload_json, target);
  }
  families::EventHub& events() override { return events_; }
  families::ResourceTable& resources() override { return resources_; }
  void add_window_listener(std::shared_ptr<WindowListener> listener) override {
    window_listeners_.add(std::move(listener));
  }
  void add_page_script(std::string script) override { page_scripts_.push_back(std::move(script)); }

  // The reference stays valid while more windows are added, because the vector holds pointers and
  // not the windows themselves. It ends with destroy_window for that label.
  MenuWindow& add_window(const std::string& label);
  // Tells the families that the window's document was replaced, or that the window is gone.
  void replace_document(const std::string& label);
  void destroy_window(const std::string& label);

  WorkerPool workers_{1};
  families::EventHub events_;
  families::ResourceTable resources_;
  WindowListeners window_listeners_;
  std::vector<std::string> page_scripts_;
  std::vector<std::unique_ptr<MenuWindow>> windows_;
};

// The three flags are separate facts: the family knew the operation, the responder was called, and
// the answer was an error. A call that is never answered keeps answered false and a null value.
struct Reply {
  bool handled = false;
  bool answered = false;
  bool is_error = false;
  nlohmann::json value;  // the success value, or the error text as a JSON string

  // Returns a readable text on success too, so that it can be used in failure messages without a
  // check first. An error value has to be a JSON string, or get throws.
  std::string error() const { return is_error ? value.get<std::string>() : "(no error)"; }
};

// Calls `operation` of `family` from the page of window `caller` with the JSON arguments.
Reply call(EventContext& context, bridge::CommandFamily& family, std::string_view operation,
           const nlohmann::json& args, const std::string& caller = "main");
Reply call_with_bytes(EventContext& context, bridge::CommandFamily& family,
                      std::string_view operation, const std::string& caller = "main");

}  // namespace quillora::shell::testing
