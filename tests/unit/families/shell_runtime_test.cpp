// The shell's main-thread guard: a handler that fails ends the loop with 101, and the fatal
// report names the place in our code that caught the failure.
#include "shell/shell_runtime.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "settings/build_constants.h"

namespace quillora::shell {
namespace {

// A loop that runs the posted tasks in order until one asks it to end, and no windows.
class TaskLoop final : public Backend {
 public:
  Result<void> init() override { return {}; }
  bridge::SchemeForm scheme_form() const override { return bridge::SchemeForm::kCustomScheme; }
  std::string message_channel_script() const override { return ""; }
  Result<NativeWindow*> create_window(const WindowPlan&, WindowEvents) override {
    return make_error("no windows here");
  }
  int run(std::function<void()> on_ready) override {
    on_ready();
    while (!status_ && !tasks_.empty()) {
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      task();
    }
    return status_.value_or(0);
  }
  void exit(int status) override { status_ = status; }
  void post_to_main(std::function<void()> task) override { tasks_.push_back(std::move(task)); }
  std::vector<Monitor> monitors() const override { return {}; }
  std::optional<Monitor> primary_monitor() const override { return std::nullopt; }
  std::optional<Monitor> monitor_from_point(PhysicalPosition) const override {
    return std::nullopt;
  }
  PhysicalPosition cursor_position() const override { return {}; }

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
  const Row rows[] = {
      {"a library's exception", [] { throw std::out_of_range("index 9 out of range"); },
       "unexpected failure in an event handler: index 9 out of range",
       "src/shell/shell_runtime.cpp"},
      {"a fatal error", [] { throw FatalError("the loop cannot go on"); }, "the loop cannot go on",
       "tests/unit/families/shell_runtime_test.cpp"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ShellRuntime runtime(StartupRecord::with_defaults(), test_settings(),
                         std::make_unique<TaskLoop>());
    bool later_ran = false;
    runtime.post_to_main(row.task);
    runtime.post_to_main([&] { later_ran = true; });
    EXPECT_EQ(runtime.run_loop(
                  [](const settings::WindowSettings&, ShellContext&) { return Result<void>(); }),
              101);
    EXPECT_FALSE(later_ran);
    ASSERT_TRUE(runtime.fatal());
    EXPECT_EQ(runtime.fatal()->what(), row.message);
    const std::string_view file = runtime.fatal()->where().file_name();
    EXPECT_TRUE(file.ends_with(row.raised_in)) << file;
  }
}

}  // namespace
}  // namespace quillora::shell
