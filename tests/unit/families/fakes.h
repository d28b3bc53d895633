// The one test shell of the family tests: a ShellContext with the shell's real shared state
// (event hub, resource table, window listeners called in order, page scripts), windows whose
// every query answers a field the test sets and which write down what they were asked to do
// and show, pages that record the scripts evaluated in them, a backend with a fixed list of
// monitors, and a way to call one operation and read its reply.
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

class FakePage final : public bridge::PageConnection {
 public:
  explicit FakePage(std::string label) : label_(std::move(label)) {}
  const std::string& window_label() const override { return label_; }
  const std::string& webview_label() const override { return label_; }
  bool alive() const override { return alive_; }
  void evaluate_script(const std::string& script) override { scripts.push_back(script); }

  std::vector<std::string> scripts;
  bool alive_ = true;

 private:
  std::string label_;
};

class FakeWindow final : public NativeWindow {
 public:
  explicit FakeWindow(std::string label)
      : label_(std::move(label)), page_(std::make_shared<FakePage>(label_)) {}

  const std::string& label() const override { return label_; }
  std::shared_ptr<bridge::PageConnection> page() override { return page_; }
  std::string title() const override { return title_; }
  PhysicalPosition inner_position() const override { return inner_position_; }
  PhysicalPosition outer_position() const override { return outer_position_; }
  PhysicalSize inner_size() const override { return inner_size_; }
  PhysicalSize outer_size() const override { return outer_size_; }
  double scale_factor() const override { return scale_factor_; }
  bool dark_theme() const override { return dark_; }
  std::optional<Monitor> current_monitor() const override { return monitor_; }
  PhysicalPosition webview_position() const override { return webview_position_; }
  PhysicalSize webview_size() const override { return webview_size_; }
  bool is_closable() const override { return flags_.at("closable"); }
  bool is_decorated() const override { return flags_.at("decorated"); }
  bool is_enabled() const override { return flags_.at("enabled"); }
  bool is_focused() const override { return flags_.at("focused"); }
  bool is_fullscreen() const override { return flags_.at("fullscreen"); }
  bool is_maximizable() const override { return flags_.at("maximizable"); }
  bool is_maximized() const override { return flags_.at("maximized"); }
  bool is_minimizable() const override { return flags_.at("minimizable"); }
  bool is_minimized() const override { return flags_.at("minimized"); }
  bool is_resizable() const override { return flags_.at("resizable"); }
  bool is_visible() const override { return flags_.at("visible"); }

  void toggle_maximize() override;
  void minimize() override;
  void set_fullscreen(bool fullscreen) override;
  void close() override { actions.push_back("close"); }
  void run_editing_command(EditingCommand command) override;
  void show_about(const std::string& name) override { actions.push_back("about " + name); }
  void set_menu_bar(std::shared_ptr<menu::MenuNode> menu) override;
  void popup_menu(std::shared_ptr<menu::MenuNode> menu,
                  std::optional<PhysicalPosition> position) override;

  std::string label_;
  std::shared_ptr<FakePage> page_;
  std::string title_ = "Quillora";
  PhysicalPosition inner_position_{10, 40};
  PhysicalPosition outer_position_{10, 10};
  PhysicalSize inner_size_{800, 600};
  PhysicalSize outer_size_{800, 630};
  double scale_factor_ = 1.0;
  bool dark_ = false;
  std::optional<Monitor> monitor_;
  PhysicalPosition webview_position_{0, 0};
  PhysicalSize webview_size_{800, 600};
  std::map<std::string, bool, std::less<>> flags_ = {
      {"closable", true},    {"decorated", true},   {"enabled", true},    {"focused", false},
      {"fullscreen", false}, {"maximizable", true}, {"maximized", false}, {"minimizable", true},
      {"minimized", false},  {"resizable", true},   {"visible", true}};
  // What the window was asked to do, in order ("minimize", "edit copy", "about Quillora", ...).
  std::vector<std::string> actions;
  // The menu bar shown last, how many times one was shown, and the context menus shown.
  std::shared_ptr<menu::MenuNode> menu_bar;
  int menu_bar_shows = 0;
  std::vector<std::pair<std::shared_ptr<menu::MenuNode>, std::optional<PhysicalPosition>>> popups;
};

class FakeBackend final : public Backend {
 public:
  Result<void> init() override { return {}; }
  bridge::SchemeForm scheme_form() const override { return {}; }
  std::string message_channel_script() const override { return {}; }
  Result<NativeWindow*> create_window(const WindowPlan&, WindowEvents) override {
    return make_error("not in tests");
  }
  int run(std::function<void()>) override { return 0; }
  void exit(int) override {}
  void post_to_main(std::function<void()>) override {}
  std::vector<Monitor> monitors() const override { return monitors_; }
  std::optional<Monitor> primary_monitor() const override {
    if (monitors_.empty()) return std::nullopt;
    return monitors_.front();
  }
  std::optional<Monitor> monitor_from_point(PhysicalPosition point) const override;
  PhysicalPosition cursor_position() const override { return cursor_; }

  std::vector<Monitor> monitors_;
  PhysicalPosition cursor_{12, 34};
};

// Tasks posted to the main thread run at once.
class FakeContext final : public ShellContext {
 public:
  FakeContext();

  const settings::AppSettings& settings() const override { return settings_; }
  Backend& backend() override { return backend_; }
  WorkerPool& workers() override { return workers_; }
  void post_to_main(std::function<void()> task) override { task(); }
  Result<NativeWindow*> create_window(WindowPlan) override { return make_error("not in tests"); }
  NativeWindow* window(std::string_view label) override;
  std::vector<NativeWindow*> windows() override;
  void emit_event(std::string_view event, std::string_view payload_json,
                  std::string_view target) override {
    events_.emit_from_shell(event, payload_json, target);
  }
  families::EventHub& events() override { return events_; }
  families::ResourceTable& resources() override { return resources_; }
  void add_window_listener(std::shared_ptr<WindowListener> listener) override {
    window_listeners_.add(std::move(listener));
  }
  void add_page_script(std::string script) override { page_scripts_.push_back(std::move(script)); }

  FakeWindow& add_window(const std::string& label);
  // What the platform tells the shell: the window's document was replaced, or the window is
  // gone (its page dies with it).
  void replace_document(const std::string& label);
  void destroy_window(const std::string& label);

  settings::AppSettings settings_;
  FakeBackend backend_;
  WorkerPool workers_{1};
  families::EventHub events_;
  families::ResourceTable resources_;
  WindowListeners window_listeners_;
  std::vector<std::string> page_scripts_;
  std::vector<std::unique_ptr<FakeWindow>> windows_;
};

// What one call answered.
struct Reply {
  bool handled = false;  // false: the family does not know the operation
  bool answered = false;
  bool is_error = false;
  nlohmann::json value;  // JSON success value, or the error's text as a JSON string
  bridge::Bytes bytes;   // bytes success value
  bool is_bytes = false;

  std::string error() const { return is_error ? value.get<std::string>() : "(no error)"; }
};

// A request as the bridge hands it to a family, from a local page.
bridge::Invocation make_invocation(std::string command, bridge::BridgeBody body,
                                   bridge::Responder responder,
                                   std::shared_ptr<bridge::PageConnection> page);

// Calls `operation` of `family` from a page of window `caller` with the JSON arguments.
Reply call(bridge::CommandFamily& family, std::string_view operation, const nlohmann::json& args,
           const std::string& caller = "main");
// The same with a raw bytes payload.
Reply call_with_bytes(bridge::CommandFamily& family, std::string_view operation,
                      bridge::Bytes bytes, const std::string& caller = "main");
// The same from the page of `context`'s window `caller` (a page of its own when there is no
// such window), so that what the family sends that page is recorded there.
Reply call(FakeContext& context, bridge::CommandFamily& family, std::string_view operation,
           const nlohmann::json& args, const std::string& caller = "main");
Reply call_with_bytes(FakeContext& context, bridge::CommandFamily& family,
                      std::string_view operation, const std::string& caller = "main");

}  // namespace quillora::shell::testing
