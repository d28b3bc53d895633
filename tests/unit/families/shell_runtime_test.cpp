// The shell's main-thread guard: a handler that fails ends the loop with 101, and the fatal
// report names the place in our code that caught the failure.
#include "shell/shell_runtime.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fakes.h"
#include "settings/build_constants.h"
#include "shell/families/event_registry.h"
#include "shell/menu/image.h"

namespace quillora::shell {
namespace {

// A loop that runs the posted tasks in order until one asks it to end, and no windows.
class TaskLoop final : public Backend {
 public:
  Result<void> init() override { return {}; }
  bridge::SchemeForm scheme_form() const override { return bridge::SchemeForm::kCustomScheme; }
  std::string message_channel_script() const override { return ""; }
  // Windows are fakes; the test plays the platform through the events each one was given.
  Result<NativeWindow*> create_window(const WindowPlan& plan, WindowEvents events) override {
    // The plan, the window and its events are stored at the same index in three vectors, so a test
    // can fetch what belongs to one window by position.
    plans.push_back(plan);
    windows.push_back(std::make_unique<testing::FakeWindow>(plan.window->label));
    window_events.push_back(std::move(events));
    // The backend keeps ownership. The window lives on the heap, so this pointer stays valid when
    // the vector grows.
    return windows.back().get();
  }
  // Returns the requested status, or 0 when the queue runs dry first. Without that second way out
  // a test that never calls exit() would hang.
  int run(std::function<void()> on_ready) override {
    on_ready();
    // The status is checked before each task, so tasks still queued when exit() is called don't
    // run.
    while (!status_ && !tasks_.empty()) {
      // The task is taken off the queue before it runs, because it may post another one and change
      // the queue meanwhile.
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      task();
    }
    return status_.value_or(0);
  }
  // Records the request and returns at once; the task that called it still finishes.
  void exit(int status) override { status_ = status; }
  void post_to_main(std::function<void()> task) override { tasks_.push_back(std::move(task)); }
  std::vector<Monitor> monitors() const override { return {}; }
  std::optional<Monitor> primary_monitor() const override { return std::nullopt; }
  std::optional<Monitor> monitor_from_point(PhysicalPosition) const override {
    return std::nullopt;
  }
  PhysicalPosition cursor_position() const override { return {}; }

  // Empty until exit() is called, so a test can tell "never asked to end" from "asked to end with
  // 0".
  std::optional<int> status() const { return status_; }

  std::vector<WindowPlan> plans;
  std::vector<std::unique_ptr<testing::FakeWindow>> windows;
  std::vector<WindowEvents> window_events;

 private:
  std::deque<std::function<void()>> tasks_;
  std::optional<int> status_;
};

settings::AppSettings test_settings() {
  return settings::build_app_settings_from({"Quillora", "0.1.0", "com.build-test-kelo.app",
                                            "http://localhost:1420/", "https://quillora.app/"});
}

TEST(ShellRuntime, AFailingHandlerEndsTheLoopWithAReportNamingOurCode) {
  struct Row {
    const char* what;
    std::function<void()> task;
    std::string message;
    std::string_view raised_in;  // the file the report names
  };
  // A standard exception doesn't say where it was thrown, so the report names the runtime file
  // that caught it and the message gains a prefix. A FatalError carries its own place, here the
  // lambda in this test, and its message is passed on unchanged.
  const Row rows[] = {
      {"a library's exception", [] { throw std::out_of_range("index 9 out of range"); },
       "unexpected failure in an event handler: index 9 out of range",
       "src/shell/shell_runtime.cpp"},
      {"a fatal error", [] { throw FatalError("the loop cannot go on"); }, "the loop cannot go on",
       "tests/unit/families/shell_runtime_test.cpp"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row gets a fresh runtime and loop, since the recorded failure and the exit status would
    // otherwise carry over to the next row.
    ShellRuntime runtime(StartupRecord::with_defaults(), test_settings(),
                         std::make_unique<TaskLoop>());
    bool later_ran = false;
    runtime.post_to_main(row.task);
    // Queued behind the failing task. It must stay unrun, because the failure has to end the loop
    // before the next task starts.
    runtime.post_to_main([&] { later_ran = true; });
    // The callback reports success without opening a window, so the 101 can come only from the
    // failing task.
    EXPECT_EQ(runtime.run_loop(
                  [](const settings::WindowSettings&, ShellContext&) { return Result<void>(); }),
              101);
    EXPECT_FALSE(later_ran);
    ASSERT_TRUE(runtime.fatal());
    EXPECT_EQ(runtime.fatal()->what(), row.message);
    const std::string_view file = runtime.fatal()->where().file_name();
    // Only the end of the path is compared, because what precedes it depends on how the compiler
    // was given the file name.
    EXPECT_TRUE(file.ends_with(row.raised_in)) << file;
  }
}

// A window listener that writes down what it heard, under its name.
struct Recorder final : WindowListener {
  // Keeps a reference to the list, so two recorders can write to the same one and show their
  // order.
  Recorder(std::vector<std::string>& heard, std::string name)
      : heard(heard), name(std::move(name)) {}
  void drag(NativeWindow& w, const DragEvent&) override { note("drag", w); }
  void menu_activated(NativeWindow& w, const std::shared_ptr<menu::MenuNode>& item) override {
    note("menu " + item->id, w);
  }
  void document_changed(NativeWindow& w) override { note("document", w); }
  void window_destroyed(NativeWindow& w) override { note("destroyed", w); }
  void note(const std::string& what, NativeWindow& w) {
    heard.push_back(name + ": " + what + " " + w.label());
  }
  std::vector<std::string>& heard;
  std::string name;
};

TEST(ShellRuntime, WindowEventsReachTheListenersInTheOrderTheyWereAdded) {
  auto loop = std::make_unique<TaskLoop>();
  // The reference is taken before the pointer moves into the runtime. Moving a unique_ptr leaves
  // the object where it is, so the reference stays good while the runtime holds the loop.
  TaskLoop& platform = *loop;
  ShellRuntime runtime(StartupRecord::with_defaults(), test_settings(), std::move(loop));
  std::vector<std::string> heard;
  runtime.add_window_listener(std::make_shared<Recorder>(heard, "first"));
  // The families register between the two recorders, so the order checked below also covers
  // listeners they add themselves.
  ASSERT_TRUE(runtime.register_families());
  runtime.add_window_listener(std::make_shared<Recorder>(heard, "second"));
  WindowPlan plan;
  // The plan points into the runtime's own settings, which must outlive its use. The first
  // configured window has the label "main", the name the rest of the test uses.
  plan.window = &runtime.settings().windows.at(0);
  NativeWindow* window = runtime.create_window(plan).value();
  // An object the window's page holds, which goes with the window.
  const auto rid = runtime.resources().add(menu::Image::make(1, 1, {1, 2, 3, 4}).value(), "main");

  // These are the callbacks the runtime handed to the backend. Calling them plays the platform's
  // part, and each must reach both recorders before the next event is sent.
  WindowEvents& events = platform.window_events.at(0);
  events.drag(*window, DragEvent{});
  auto open = std::make_shared<menu::MenuNode>(menu::MenuKind::kItem);
  open->id = "open";
  events.menu_activated(*window, open);
  events.document_changed(*window);
  events.destroyed(*window);
  EXPECT_EQ(heard, (std::vector<std::string>{"first: drag main", "second: drag main",
                                             "first: menu open main", "second: menu open main",
                                             "first: document main", "second: document main",
                                             "first: destroyed main", "second: destroyed main"}));
  // Destroying the window also releases the object its page held and removes the window from the
  // runtime's lookup.
  EXPECT_FALSE(runtime.resources().contains(rid));
  EXPECT_EQ(runtime.window("main"), nullptr);
  EXPECT_EQ(platform.status(), 0);  // the last window went: the loop is asked to end
}

// Every document gets the bridge bootstrap, then the scripts the built-in families added
// (the event family's listener registry), then the features' scripts.
TEST(ShellRuntime, DocumentsGetTheBootstrapThenTheFamiliesScripts) {
  auto loop = std::make_unique<TaskLoop>();
  TaskLoop& platform = *loop;
  ShellRuntime runtime(StartupRecord::with_defaults(), test_settings(), std::move(loop));
  ASSERT_TRUE(runtime.register_families());
  WindowPlan plan;
  plan.window = &runtime.settings().windows.at(0);
  plan.document_scripts = {"/* the plan's own */"};
  ASSERT_TRUE(runtime.create_window(plan));

  // This is the plan as the backend received it, not the local one above, so it holds what
  // create_window added.
  const auto& scripts = platform.plans.at(0).document_scripts;
  ASSERT_EQ(scripts.size(), 3u);
  // The plan's own script stays first; the runtime appends the bootstrap and then the family
  // script. The bootstrap is recognised by a name inside it, so its other text may change freely.
  EXPECT_EQ(scripts[0], "/* the plan's own */");
  EXPECT_NE(scripts[1].find("__QUILLORA_BRIDGE__"), std::string::npos);
  EXPECT_EQ(scripts[2], families::event_registry_script());
}

}  // namespace
}  // namespace quillora::shell
