#include "app/run.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "app/command_table.h"
#include "common/fatal.h"
#include "common/start_steps.h"
#include "open/external_open.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "settings/app_settings.h"
#include "shell/shell.h"
#include "window_plan/window_plan.h"

namespace quillora::app {
namespace {

constexpr std::size_t kSettingsStack = 8 * 1024 * 1024;  // reserved, not committed

std::string settings_thread_name() {
  return "generated " + std::string(shell::kShellName) + " context creation";
}

// Builds the settings on their own thread. Returns nothing when the construction ended
// abnormally; its fatal report has then been written.
std::optional<settings::AppSettings> build_settings_on_thread() {
  std::optional<settings::AppSettings> built;
  auto thread = platform::start_thread(settings_thread_name(), kSettingsStack, [&built] {
    try {
      built.emplace(settings::build_app_settings());
    } catch (const FatalError& error) {
      platform::write_fatal_report(platform::current_thread_name(), error.where(), error.what());
    } catch (const std::exception& error) {
      platform::write_fatal_report(platform::current_thread_name(),
                                   quillora::SourceLocation::current(), error.what());
    }
  });
  if (!thread) throw FatalError("unable to create thread with 8MiB stack: " + thread.error());
  thread->join();
  return built;
}

}  // namespace

void run() { run_with_commands(CommandTable::application().handler()); }

void run_with_commands(bridge::CommandHandler commands) {
  mark_start_step("run");
  auto record = shell::StartupRecord::with_defaults();
  record.register_feature(open::make_external_open_feature());
  record.set_command_handler(std::move(commands));

  auto settings = build_settings_on_thread();
  mark_start_step("settings built");
  if (!settings) {
    platform::write_error_line("the generated " + std::string(shell::kShellName) +
                               " `Context` panicked during creation");
    platform::exit_process(101);
  }
  shell::run_shell(std::move(record), std::move(*settings), window_plan::create_window);
}

}  // namespace quillora::app
