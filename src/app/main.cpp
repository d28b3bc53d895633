// Process entry: gives the process its application id (Windows), names the main thread, runs
// the application, and turns a fatal error into its report and exit status 101.
#include <exception>

#include "app/run.h"
#include "common/fatal.h"
#include "platform/process.h"
#include "platform/thread.h"
#ifdef _WIN32
#include "app/app_user_model_id_win.h"
#endif

int main() {
  using namespace quillora;
#ifdef _WIN32
  app::set_app_user_model_id();
#endif
  platform::set_main_thread_name();
  try {
    app::run();
  } catch (const FatalError& error) {
    platform::write_fatal_report(platform::current_thread_name(), error.where(), error.what());
    platform::exit_process(101);
  } catch (const std::exception& error) {
    platform::write_fatal_report(platform::current_thread_name(),
                                 quillora::SourceLocation::current(), error.what());
    platform::exit_process(101);
  }
  return 0;
}
