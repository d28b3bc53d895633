/*
 * Drives one run of the shell from backend start-up to process exit. A step that fails before the
 * loop leaves run_shell() as a thrown FatalError; a failure inside the loop is stored by the
 * runtime and reported here once the loop has ended.
 */
#include "shell/shell.h"

#include "common/fatal.h"
#include "common/start_steps.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "shell/shell_runtime.h"

namespace quillora::shell {
namespace {

FatalError cannot_run(const std::string& description) {
  return FatalError("error while running " + std::string(kShellName) +
                    " application: " + description);
}

}  // namespace

void run_shell(StartupRecord record, settings::AppSettings settings, WindowCreator create_window) {
  auto backend = make_platform_backend();
  if (auto ready = backend->init(); !ready) throw cannot_run(ready.error());
  mark_start_step("display open");

  // init() has already succeeded here: the constructor asks the backend for its scheme form and
  // channel script.
  ShellRuntime runtime(std::move(record), std::move(settings), std::move(backend));
  if (auto done = runtime.register_families(); !done) throw cannot_run(done.error());
  if (auto done = runtime.initialise_features(); !done) throw cannot_run(done.error());
  mark_start_step("families and features ready");

  int status = runtime.run_loop(std::move(create_window));
  if (const auto& fatal = runtime.fatal()) {
    platform::write_fatal_report(platform::current_thread_name(), fatal->where(), fatal->what());
  }
  // The backend has released its windows and web views when run_loop returns.
  platform::exit_process(status);
}

}  // namespace quillora::shell
